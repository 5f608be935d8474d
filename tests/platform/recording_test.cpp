// The recording private to its caller (zepgdi_recording.h): the same
// records as the handle calls, call for call, and its rows the same records
// as their single calls.
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform_test.h"
#include "zepgdi_recording.h"

namespace zepgditest {
namespace {

class PrivateRecording : public PlatformTest {};

// Closes a private recording and returns its bytes, releasing the metafile.
Bytes closePrivate(ZepRecording* r) {
  HMETAFILE mf = ZepRecClose(r);
  EXPECT_NE(mf, 0u) << "ZepRecClose";
  Bytes bytes = metafileBytes(mf);
  DeleteMetaFile(mf);
  return bytes;
}

LOGFONTA fontNamed(const char* face, LONG height) {
  LOGFONTA f;
  std::memset(&f, 0, sizeof f);
  f.lfHeight = height;
  f.lfWeight = FW_BOLD;
  f.lfEscapement = 900;
  std::memcpy(f.lfFaceName, face, std::min(std::strlen(face), sizeof f.lfFaceName - 1));
  return f;
}

// The handle calls, as a way in to the recorder.
struct ByHandle {
  using Object = HGDIOBJ;
  HDC dc = CreateMetaFileA(nullptr);
  std::vector<HGDIOBJ> made;

  void windowExt(int x, int y) { SetWindowExtEx(dc, x, y, nullptr); }
  void windowOrg(int x, int y) { SetWindowOrgEx(dc, x, y, nullptr); }
  void bkMode(int mode) { SetBkMode(dc, mode); }
  void bkColor(COLORREF c) { SetBkColor(dc, c); }
  void textColor(COLORREF c) { SetTextColor(dc, c); }
  void textAlign(UINT a) { SetTextAlign(dc, a); }
  void window(int extX, int extY, int orgX, int orgY) {
    windowExt(extX, extY);
    windowOrg(orgX, orgY);
  }
  void background(int mode, COLORREF c) {
    bkMode(mode);
    bkColor(c);
  }
  Object keep(Object o) {
    made.push_back(o);
    return o;
  }
  Object brush(const LOGBRUSH& b) { return keep(CreateBrushIndirect(&b)); }
  Object pen(int style, int width, COLORREF c) { return keep(CreatePen(style, width, c)); }
  Object font(const LOGFONTA& f) { return keep(CreateFontIndirectA(&f)); }
  static Object stock(int i) { return GetStockObject(i); }
  Object select(Object o) { return SelectObject(dc, o); }
  void rectangle(int l, int t, int r, int b) { Rectangle(dc, l, t, r, b); }
  void text(int x, int y, const char* s, int n) { TextOutA(dc, x, y, s, n); }
  Bytes close() {
    const Bytes b = closeAndRead(dc);
    for (HGDIOBJ o : made) DeleteObject(o);
    return b;
  }
};

// The private recording, the other way in.
struct Privately {
  using Object = ZepRecObject*;
  ZepRecording* r = ZepRecOpen(nullptr);

  void windowExt(int x, int y) { ZepRecSetWindowExt(r, x, y); }
  void windowOrg(int x, int y) { ZepRecSetWindowOrg(r, x, y); }
  void bkMode(int mode) { ZepRecSetBkMode(r, mode); }
  void bkColor(COLORREF c) { ZepRecSetBkColor(r, c); }
  void textColor(COLORREF c) { ZepRecSetTextColor(r, c); }
  void textAlign(UINT a) { ZepRecSetTextAlign(r, a); }
  void window(int extX, int extY, int orgX, int orgY) {
    ZepRecSetWindow(r, extX, extY, orgX, orgY);
  }
  void background(int mode, COLORREF c) { ZepRecSetBackground(r, mode, c); }
  Object brush(const LOGBRUSH& b) { return ZepRecCreateBrush(r, &b); }
  Object pen(int style, int width, COLORREF c) { return ZepRecCreatePen(r, style, width, c); }
  Object font(const LOGFONTA& f) { return ZepRecCreateFont(r, &f); }
  static Object stock(int i) { return ZepRecStockObject(i); }
  Object select(Object o) { return ZepRecSelect(r, o); }
  void rectangle(int l, int t, int right, int b) { ZepRecRectangle(r, l, t, right, b); }
  void text(int x, int y, const char* s, int n) { ZepRecTextOut(r, x, y, s, n); }
  Bytes close() { return closePrivate(r); }
};

// One picture through either way in: objects made, selected twice, the
// stock objects selected back, the state set, rectangles and texts; the
// objects each selection replaces checked.
template <typename Way>
Bytes recordSequence() {
  const LOGBRUSH solid{BS_SOLID, RGB(255, 0, 0), 0};
  const LOGBRUSH hatched{BS_HATCHED, RGB(0, 0, 255), 4 /* a cross */};
  const std::string text = "Codabar 123";
  Way w;
  w.windowExt(5000, -2000);
  w.windowOrg(-3, 70000);
  w.bkMode(TRANSPARENT);
  w.bkColor(RGB(1, 2, 3));
  w.textColor(RGB(4, 5, 6));
  w.textAlign(TA_CENTER | TA_TOP);
  w.window(-70001, 3, 40000, -5);
  w.background(OPAQUE, RGB(10, 11, 12));
  w.background(3 /* no mode */, RGB(13, 14, 15));
  const auto red = w.brush(solid);
  const auto cross = w.brush(hatched);
  const auto pen = w.pen(PS_INSIDEFRAME, 3, RGB(7, 8, 9));
  const auto arial = w.font(fontNamed("Arial", -120));
  const auto longFace = w.font(fontNamed("A face name of thirty-one bytes", 40));
  EXPECT_EQ(w.select(red), Way::stock(WHITE_BRUSH));
  EXPECT_EQ(w.select(pen), Way::stock(BLACK_PEN));
  w.rectangle(0, 0, 5000, -2000);
  EXPECT_EQ(w.select(cross), red);
  EXPECT_EQ(w.select(red), cross);
  EXPECT_EQ(w.select(arial), Way::stock(DEVICE_DEFAULT_FONT));
  w.text(10, -20, text.data(), static_cast<int>(text.size()));
  EXPECT_EQ(w.select(longFace), arial);
  w.text(11, -21, "x", 1);
  w.text(12, -22, "", 0);
  EXPECT_EQ(w.select(Way::stock(SYSTEM_FONT)), longFace);
  for (int stock : {BLACK_PEN, BLACK_BRUSH, NULL_BRUSH, BLACK_BRUSH}) w.select(Way::stock(stock));
  w.select(pen);
  return w.close();
}

TEST_F(PrivateRecording, RecordsWhatTheHandleCallsRecord) {
  const Bytes expected = recordSequence<ByHandle>();
  ASSERT_FALSE(expected.empty());
  // Twice: a recording made again starts with an empty object table.
  for (int round = 0; round < 2; ++round) {
    const Bytes got = recordSequence<Privately>();
    EXPECT_EQ(got, expected) << "round " << round << "\nexpected:\n"
                             << describe(expected) << "\ngot:\n"
                             << describe(got);
  }
}

// Objects beyond the few a recording keeps in place, each selected twice.
template <typename Way>
Bytes recordPens(int n) {
  Way w;
  std::vector<typename Way::Object> pens;
  for (int i = 0; i < n; ++i) pens.push_back(w.pen(PS_SOLID, i, RGB(i, 0, 0)));
  for (int round = 0; round < 2; ++round) {
    for (const auto& pen : pens) w.select(pen);
  }
  return w.close();
}

TEST_F(PrivateRecording, RecordsManyObjects) {
  for (int n : {8, 9, 17, 40}) {
    SCOPED_TRACE(n);
    const Bytes expected = recordPens<ByHandle>(n);
    EXPECT_EQ(recordPens<Privately>(n), expected) << describe(expected);
  }
}

// GetObjectA of a private recording's objects and of the stock objects
// answers as it does by handle.
TEST_F(PrivateRecording, DescribesItsObjectsAsByHandle) {
  const LOGFONTA font = fontNamed("Arial", -120);
  const LOGBRUSH brush{BS_HATCHED, RGB(0, 0, 255), 4 /* a cross */};
  ZepRecording* r = ZepRecOpen(nullptr);
  ASSERT_NE(r, nullptr);
  HFONT arial = CreateFontIndirectA(&font);
  HBRUSH hatched = CreateBrushIndirect(&brush);
  HPEN pen = CreatePen(PS_INSIDEFRAME, 3, RGB(7, 8, 9));
  const struct {
    ZepRecObject* privately;
    HGDIOBJ byHandle;
    const char* why;
  } rows[] = {
      {ZepRecCreateFont(r, &font), arial, "a made font"},
      {ZepRecCreateBrush(r, &brush), hatched, "a made brush"},
      {ZepRecCreatePen(r, PS_INSIDEFRAME, 3, RGB(7, 8, 9)), pen, "a made pen"},
      {ZepRecStockObject(SYSTEM_FONT), GetStockObject(SYSTEM_FONT), "the stock font"},
      {ZepRecStockObject(NULL_BRUSH), GetStockObject(NULL_BRUSH), "a stock brush"},
      {ZepRecStockObject(WHITE_PEN), GetStockObject(WHITE_PEN), "a stock pen"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    ASSERT_NE(row.privately, nullptr);
    const int size = GetObjectA(row.byHandle, 0, nullptr);
    EXPECT_EQ(ZepRecGetObject(row.privately, 0, nullptr), size);
    for (int n : {1, 22, 50, size}) {
      if (n > size) continue;
      std::vector<uint8_t> a(static_cast<size_t>(size), 0xEE), b(a);
      EXPECT_EQ(ZepRecGetObject(row.privately, n, a.data()), GetObjectA(row.byHandle, n, b.data()));
      EXPECT_EQ(a, b) << n << " bytes";
    }
  }
  EXPECT_EQ(ZepRecStockObject(-1), nullptr);
  EXPECT_EQ(ZepRecStockObject(DEVICE_DEFAULT_FONT + 1), nullptr);
  DeleteMetaFile(ZepRecClose(r));
  DeleteObject(arial);
  DeleteObject(hatched);
  DeleteObject(pen);
}

// The calls refuse what their handle counterparts refuse, recording
// nothing.
TEST_F(PrivateRecording, RefusesWhatTheHandleCallsRefuse) {
  ZepRecording* r = ZepRecOpen(nullptr);
  ASSERT_NE(r, nullptr);
  const LOGBRUSH pattern{3 /* BS_PATTERN */, 0, 0};
  EXPECT_EQ(ZepRecCreatePen(r, PS_INSIDEFRAME + 1, 1, 0), nullptr);
  EXPECT_EQ(ZepRecCreateBrush(r, &pattern), nullptr);
  EXPECT_EQ(ZepRecCreateBrush(r, nullptr), nullptr);
  EXPECT_EQ(ZepRecCreateFont(r, nullptr), nullptr);
  EXPECT_EQ(ZepRecSelect(r, nullptr), nullptr);
  EXPECT_EQ(ZepRecSetBkMode(r, 3), 0);
  EXPECT_FALSE(ZepRecTextOut(r, 0, 0, nullptr, 2));
  EXPECT_FALSE(ZepRecTextOut(r, 0, 0, "x", -1));
  EXPECT_FALSE(ZepRecTextOut(r, 0, 0, "x", 32768));
  const Bytes b = closePrivate(r);
  EXPECT_EQ(b.size(), 18u + 6u) << describe(b);
}

// The calls that set two things in one answer as the two calls would: a
// background of a mode there is not records its colour only, and fails.
TEST_F(PrivateRecording, PairedSettersAnswerAsTheirTwoCalls) {
  ZepRecording* r = ZepRecOpen(nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(ZepRecSetWindow(r, 1, 2, 3, 4));
  EXPECT_TRUE(ZepRecSetBackground(r, TRANSPARENT, RGB(1, 2, 3)));
  EXPECT_FALSE(ZepRecSetBackground(r, 3, RGB(4, 5, 6)));
  const Bytes b = closePrivate(r);
  // The window's two records, the mode and two colours, META_EOF.
  ASSERT_EQ(b.size(), 18u + 10u + 10u + 8u + 10u + 10u + 6u) << describe(b);
  EXPECT_EQ(dword(b, 18 + 10 + 10 + 8 + 10 + 6), RGB(4, 5, 6)) << describe(b);
}

// Edges for n rectangles: running past the 16 bits of a record, both ways.
std::vector<int> edgesFor(int n) {
  std::vector<int> edges;
  for (int i = 0; i < n; ++i) {
    edges.push_back(i * 37 - 40000);
    edges.push_back(i * 37 - 40000 + (i % 5) + 1);
  }
  return edges;
}

// Closes both recordings and expects the same bytes of them.
void expectSameRecords(ZepRecording* got, ZepRecording* expected) {
  const Bytes want = closePrivate(expected);
  const Bytes have = closePrivate(got);
  ASSERT_EQ(have.size(), want.size());
  EXPECT_TRUE(have == want) << "first difference at byte "
                            << std::mismatch(have.begin(), have.end(), want.begin()).first -
                                   have.begin();
}

// A row records what its single calls record, along either axis and for
// rows long enough that the recording grows its room for them.
TEST_F(PrivateRecording, RowsRecordWhatTheirSingleCallsRecord) {
  const struct {
    int alongY;
    int count;
    const char* why;
  } rows[] = {
      {0, 1, "one rectangle"},
      {1, 1, "one, along y"},
      {0, 48, "the bars of 12 characters"},
      {7, 48, "any alongY but 0 is y"},
      {1, 50, "two records past four a turn"},
      {0, 7, "three past"},
      {0, 1023, "a long row"},
      {1, 1024, "a long row along y"},
      {0, 2500, "rows that grow the recording's room"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const std::vector<int> edges = edgesFor(row.count);
    std::string text;
    std::vector<int> along;
    for (int i = 0; i < row.count; ++i) {
      text += static_cast<char>(i % 256);  // every byte, NUL and high ones included
      along.push_back(70000 - 31 * i);
    }
    ZepRecording* single = ZepRecOpen(nullptr);
    ZepRecording* inRows = ZepRecOpen(nullptr);
    ASSERT_NE(single, nullptr);
    ASSERT_NE(inRows, nullptr);
    ZepRecRectangle(single, 0, 0, 1, 1);  // rows after other records
    ZepRecRectangle(inRows, 0, 0, 1, 1);
    for (int i = 0; i < row.count; ++i) {
      const int low = edges[2 * i], high = edges[2 * i + 1];
      if (row.alongY != 0) {
        ZepRecRectangle(single, -9, low, 70001, high);
      } else {
        ZepRecRectangle(single, low, -9, high, 70001);
      }
    }
    for (int i = 0; i < row.count; ++i) {
      if (row.alongY != 0) {
        ZepRecTextOut(single, -5, along[i], &text[i], 1);
      } else {
        ZepRecTextOut(single, along[i], -5, &text[i], 1);
      }
    }
    EXPECT_EQ(ZepRecRectangleRow(inRows, row.alongY, -9, 70001, edges.data(), row.count),
              row.count);
    EXPECT_EQ(ZepRecCharacterRow(inRows, row.alongY, -5, along.data(), text.data(), row.count),
              row.count);
    expectSameRecords(inRows, single);
  }
}

// A run of rectangles records what Rectangle records for each, its edges
// walked here from the run's steps: both axes, either edge first, steps of
// either sign, edges past the 16 bits of a record, and runs long enough
// that the recording grows its room for them.
TEST_F(PrivateRecording, RunsRecordWhatTheirSingleCallsRecord) {
  // Codes 'a' and 'b' for rectangles, 'x' and 'y' for gaps: the four pairs.
  const auto pairOf = [](unsigned char code, unsigned char gap) { return code | gap << 8; };
  const int firstPair = pairOf('a', 'x');
  std::vector<ZepRunStep> steps(static_cast<size_t>(pairOf('b', 'y') - firstPair + 1),
                                ZepRunStep{999999, 999999});  // never read
  const struct {
    int alongY, startFirst, count, unit;
    const char* why;
  } rows[] = {
      {0, 1, 48, 1, "along x, the start first"},
      {0, 0, 48, -1, "along x, leftwards: the start second"},
      {1, 1, 48, -1, "along y, downwards: the start first"},
      {5, 0, 7, 1, "along y, upwards, any alongY but 0"},
      {0, 1, 1, 1, "one rectangle"},
      {1, 0, 1024, -1, "a long run"},
      {0, 1, 2500, 1, "a run that grows the recording's room, past the 16 bits"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const int u = row.unit;
    steps[static_cast<size_t>(pairOf('a', 'x') - firstPair)] = {u * 3, u * 7};
    steps[static_cast<size_t>(pairOf('a', 'y') - firstPair)] = {u * 3, u * 12};
    steps[static_cast<size_t>(pairOf('b', 'x') - firstPair)] = {u * 8, u * 12};
    steps[static_cast<size_t>(pairOf('b', 'y') - firstPair)] = {u * 8, u * 17};
    std::vector<unsigned char> codes;
    for (int i = 0; i < row.count; ++i) {
      codes.push_back(i % 3 == 1 ? 'b' : 'a');
      codes.push_back(i % 5 == 2 ? 'y' : 'x');
    }
    ZepRecording* single = ZepRecOpen(nullptr);
    ZepRecording* inRun = ZepRecOpen(nullptr);
    ASSERT_NE(single, nullptr);
    ASSERT_NE(inRun, nullptr);
    const int start = u * 20000;
    int at = start;
    for (int i = 0; i < row.count; ++i) {
      const bool wide = codes[2 * i] == 'b', wideGap = codes[2 * i + 1] == 'y';
      const int end = at + u * (wide ? 8 : 3);
      const int first = row.startFirst != 0 ? at : end, second = row.startFirst != 0 ? end : at;
      if (row.alongY != 0) {
        ZepRecRectangle(single, -9, first, 70001, second);
      } else {
        ZepRecRectangle(single, first, -9, second, 70001);
      }
      at += u * ((wide ? 8 : 3) + (wideGap ? 9 : 4));
    }
    const ZepRectangleRun run{row.alongY,   -9,        70001,        row.startFirst, start,
                              steps.data(), firstPair, codes.data(), row.count};
    EXPECT_EQ(ZepRecRectangleRun(inRun, &run), row.count);
    expectSameRecords(inRun, single);
  }
}

// A run of characters records what TextOutA records for each of them at
// the places its two steps lead to in turn, along either axis, with odd
// and negative steps, and long enough that the recording grows its room.
TEST_F(PrivateRecording, CharacterRunsRecordWhatTheirSingleCallsRecord) {
  const struct {
    int alongY, first, step0, step1, count;
    const char* why;
  } rows[] = {
      {0, 100, 33, 35, 12, "along x, the steps rounded down and up in turn"},
      {1, -100, -34, -34, 12, "along y, downwards, one step"},
      {7, 5, 1, 2, 1, "one character, any alongY but 0"},
      {0, 0, 2, 3, 2, "two: the second step never taken"},
      {0, -40000, 11, 12, 1025, "a long run, past the 16 bits"},
      {1, 70000, -13, -14, 2500, "a run that grows the recording's room, past the 16 bits"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    std::string text;
    for (int i = 0; i < row.count; ++i) text += static_cast<char>((i * 7) % 256);
    ZepRecording* single = ZepRecOpen(nullptr);
    ZepRecording* inRun = ZepRecOpen(nullptr);
    ASSERT_NE(single, nullptr);
    ASSERT_NE(inRun, nullptr);
    int at = row.first;
    for (int i = 0; i < row.count; ++i) {
      if (row.alongY != 0) {
        ZepRecTextOut(single, -5, at, &text[i], 1);
      } else {
        ZepRecTextOut(single, at, -5, &text[i], 1);
      }
      at += i % 2 == 0 ? row.step0 : row.step1;
    }
    const ZepCharacterRun run{row.alongY,  -5,       row.first, {row.step0, row.step1},
                              text.data(), row.count};
    EXPECT_EQ(ZepRecCharacterRun(inRun, &run), row.count);
    expectSameRecords(inRun, single);
  }
}

// A private recording reaches no handle, but counts as a live recording
// while open, and its metafile, whose entry it takes when it opens, as a
// live metafile from then on.
TEST_F(PrivateRecording, CountsAsLiveWhileOpen) {
  ZepRecording* r[3] = {ZepRecOpen(nullptr), ZepRecOpen(nullptr), ZepRecOpen(nullptr)};
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_RECORDING), 3u);
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_METAFILE), 3u);
  HMETAFILE mf[3] = {};
  for (int i = 0; i < 3; ++i) mf[i] = ZepRecClose(r[i]);
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_RECORDING), 0u);
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_METAFILE), 3u);
  for (HMETAFILE m : mf) EXPECT_TRUE(DeleteMetaFile(m));
  EXPECT_FALSE(DeleteMetaFile(mf[0])) << "deleted already";
}

// A recording made when its thread's shard has no free entry: its metafile
// takes an entry of another shard when it opens, and the recording is still
// given back, its metafile, once deleted, kept for the next opening.
TEST_F(PrivateRecording, ClosesWhenItsShardIsFull) {
  const Bytes expected = recordSequence<ByHandle>();
  // More pens than a shard has entries: the thread's own shard, which it
  // fills first, has none left.
  constexpr int kShardEntries = (1 << 20) / 64;
  std::thread([&] {
    std::vector<HPEN> pens;
    for (int i = 0; i < kShardEntries; ++i) pens.push_back(CreatePen(PS_SOLID, 1, 0));
    ASSERT_NE(pens.back(), HPEN{});
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(recordSequence<Privately>(), expected) << "round " << round;
      EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_RECORDING), 0u) << "round " << round;
      EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_METAFILE), 0u) << "round " << round;
    }
    for (HPEN pen : pens) DeleteObject(pen);
  }).join();
}

TEST_F(PrivateRecording, EmptyRowsRecordNothing) {
  const int edges[2] = {1, 2};
  ZepRecording* r = ZepRecOpen(nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(ZepRecRectangleRow(r, 0, 0, 1, edges, 0), 0);
  EXPECT_EQ(ZepRecRectangleRow(r, 0, 0, 1, edges, -1), 0);
  EXPECT_EQ(ZepRecRectangleRow(r, 0, 0, 1, nullptr, 1), 0);
  EXPECT_EQ(ZepRecCharacterRow(r, 0, 0, edges, "ab", 0), 0);
  EXPECT_EQ(ZepRecCharacterRow(r, 0, 0, nullptr, "ab", 1), 0);
  EXPECT_EQ(ZepRecCharacterRow(r, 0, 0, edges, nullptr, 1), 0);
  const ZepRunStep steps[1] = {{1, 2}};
  const unsigned char codes[2] = {0, 0};
  const ZepRectangleRun runs[] = {{0, 0, 1, 1, 0, steps, 0, codes, 0},
                                  {0, 0, 1, 1, 0, steps, 0, codes, -1},
                                  {0, 0, 1, 1, 0, nullptr, 0, codes, 1},
                                  {0, 0, 1, 1, 0, steps, 0, nullptr, 1}};
  for (const ZepRectangleRun& run : runs) EXPECT_EQ(ZepRecRectangleRun(r, &run), 0);
  EXPECT_EQ(ZepRecRectangleRun(r, nullptr), 0);
  const ZepCharacterRun characters[] = {
      {0, 0, 1, {2, 3}, "ab", 0}, {0, 0, 1, {2, 3}, "ab", -1}, {0, 0, 1, {2, 3}, nullptr, 1}};
  for (const ZepCharacterRun& run : characters) EXPECT_EQ(ZepRecCharacterRun(r, &run), 0);
  EXPECT_EQ(ZepRecCharacterRun(r, nullptr), 0);
  const Bytes b = closePrivate(r);
  EXPECT_EQ(b.size(), 18u + 6u) << describe(b);
  EXPECT_EQ(dword(b, 12), 3u) << "mtMaxRecord: only META_EOF";
}

// The calls that make several calls' work in one record what those calls
// record and hand back what they hand back, refusals included.
TEST_F(PrivateRecording, PairedCallsRecordWhatTheirCallsRecord) {
  const LOGBRUSH solid{BS_SOLID, RGB(1, 2, 3), 0};
  const LOGBRUSH pattern{3 /* BS_PATTERN */, 0, 0};
  const LOGFONTA font = fontNamed("Arial", -120);
  const struct {
    int style;
    const LOGBRUSH* brush;
    int brushFirst;
    const char* why;
  } rows[] = {
      {PS_INSIDEFRAME, &solid, 1, "the brush made and selected first"},
      {PS_SOLID, &solid, 0, "the pen first"},
      {PS_INSIDEFRAME + 1, &solid, 1, "no pen: the brush alone"},
      {PS_NULL, &pattern, 0, "no brush: the pen alone"},
      {PS_NULL, nullptr, 1, "no brush at all"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    ZepRecording* calls = ZepRecOpen(nullptr);
    ZepRecording* paired = ZepRecOpen(nullptr);
    ASSERT_NE(calls, nullptr);
    ASSERT_NE(paired, nullptr);
    ZepRecObject* brush = row.brushFirst ? ZepRecCreateBrush(calls, row.brush) : nullptr;
    ZepRecObject* pen = ZepRecCreatePen(calls, row.style, 2, RGB(4, 5, 6));
    if (!row.brushFirst) brush = ZepRecCreateBrush(calls, row.brush);
    ZepRecSelect(calls, row.brushFirst ? brush : pen);
    ZepRecSelect(calls, row.brushFirst ? pen : brush);
    ZepRecObject* made = ZepRecCreateFont(calls, &font);
    ZepRecSelect(calls, made);
    const ZepRecPenAndBrush both =
        row.brushFirst ? ZepRecSelectNewBrushAndPen(paired, row.brush, row.style, 2, RGB(4, 5, 6))
                       : ZepRecSelectNewPenAndBrush(paired, row.style, 2, RGB(4, 5, 6), row.brush);
    EXPECT_EQ(both.pen == nullptr, pen == nullptr);
    EXPECT_EQ(both.brush == nullptr, brush == nullptr);
    ZepRecObject* pairedFont = ZepRecSelectNewFont(paired, &font);
    ASSERT_NE(pairedFont, nullptr);
    // The stock objects selected back: each replaces what its call replaces.
    const auto counterpart = [&](ZepRecObject* o) {
      if (o != nullptr && o == made) return pairedFont;
      if (o != nullptr && o == pen) return both.pen;
      if (o != nullptr && o == brush) return both.brush;
      return o;
    };
    for (int stock : {SYSTEM_FONT, BLACK_PEN, BLACK_BRUSH, BLACK_BRUSH}) {
      ZepRecObject* replaced = ZepRecSelect(calls, ZepRecStockObject(stock));
      ASSERT_NE(replaced, nullptr);
      EXPECT_EQ(ZepRecSelectStock(paired, stock), counterpart(replaced)) << stock;
    }
    // Made objects selected again: their slot only.
    if (pen != nullptr) ZepRecSelect(calls, pen);
    if (both.pen != nullptr) ZepRecSelect(paired, both.pen);
    EXPECT_EQ(ZepRecSelectStock(paired, -1), nullptr);
    EXPECT_EQ(ZepRecSelectStock(paired, DEVICE_DEFAULT_FONT + 1), nullptr);
    EXPECT_EQ(ZepRecSelectNewFont(paired, nullptr), nullptr);
    const Bytes expected = closePrivate(calls);
    const Bytes got = closePrivate(paired);
    EXPECT_EQ(got, expected) << describe(got) << "\n" << describe(expected);
  }
}

// A stock object's description by number is GetObjectA's of the object.
TEST_F(PrivateRecording, DescribesStockObjectsByNumber) {
  for (int i = -1; i <= DEVICE_DEFAULT_FONT + 1; ++i) {
    SCOPED_TRACE(i);
    ZepRecObject* o = ZepRecStockObject(i);
    if (o == nullptr) {
      uint8_t out[60] = {};
      EXPECT_EQ(ZepRecDescribeStock(i, sizeof out, out), 0);
      EXPECT_EQ(ZepRecDescribeStock(i, 0, nullptr), 0);
      continue;
    }
    const int size = ZepRecGetObject(o, 0, nullptr);
    EXPECT_EQ(ZepRecDescribeStock(i, 0, nullptr), size);
    for (int n : {0, 1, 22, 50, size}) {
      if (n > size) continue;
      std::vector<uint8_t> a(static_cast<size_t>(size), 0xEE), b(a);
      EXPECT_EQ(ZepRecDescribeStock(i, n, a.data()), ZepRecGetObject(o, n, b.data()));
      EXPECT_EQ(a, b) << n << " bytes";
    }
  }
}

}  // namespace
}  // namespace zepgditest
