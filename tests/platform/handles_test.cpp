// Handle misuse: zero, stale and wrong-kind handles fail the way the
// Windows calls report failure, and never crash; handles stay unique and
// valid under many objects and many threads.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "platform_test.h"
#include "zepgdi_recording.h"

namespace zepgditest {
namespace {

// One object of every kind, and stale handles of each.
struct Objects {
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HDC recording = CreateMetaFileA(nullptr);
  HMETAFILE metafile = 0;
  HDC raster = ZepCreateRasterDC(4, 4, 1, 1, 0xFFFFFFFF);
  HGLOBAL block = GlobalAlloc(GHND, 16);
  HPEN stalePen = CreatePen(PS_SOLID, 1, 0);
  HGLOBAL staleBlock = GlobalAlloc(GHND, 16);
  HMETAFILE staleMetafile = CloseMetaFile(CreateMetaFileA(nullptr));
  HDC staleRaster = ZepCreateRasterDC(4, 4, 1, 1, 0xFFFFFFFF);

  Objects() {
    metafile = CloseMetaFile(CreateMetaFileA(nullptr));
    DeleteObject(stalePen);
    GlobalFree(staleBlock);
    DeleteMetaFile(staleMetafile);
    DeleteDC(staleRaster);
  }
  ~Objects() {
    DeleteObject(pen);
    DeleteMetaFile(CloseMetaFile(recording));
    DeleteMetaFile(metafile);
    DeleteDC(raster);
    GlobalFree(block);
  }
};

class Handles : public PlatformTest {};

TEST_F(Handles, MisuseFailsTheWindowsWay) {
  Objects o;
  LOGFONTA font;
  DWORD count = 0;
  char buffer[16];
  const struct {
    const char* why;
    std::function<bool()> failsProperly;
  } cases[] = {
      {"SelectObject into 0", [&] { return SelectObject(0, o.pen) == 0; }},
      {"SelectObject into a pen", [&] { return SelectObject(o.pen, o.pen) == 0; }},
      {"SelectObject of a metafile", [&] { return SelectObject(o.recording, o.metafile) == 0; }},
      {"SelectObject of a deleted pen", [&] { return SelectObject(o.recording, o.stalePen) == 0; }},
      {"Rectangle on a brush", [&] { return !Rectangle(GetStockObject(BLACK_BRUSH), 0, 0, 1, 1); }},
      {"Rectangle on a deleted device", [&] { return !Rectangle(o.staleRaster, 0, 0, 1, 1); }},
      {"TextOutA on a global block", [&] { return !TextOutA(o.block, 0, 0, "A", 1); }},
      {"CloseMetaFile of a raster device", [&] { return CloseMetaFile(o.raster) == 0; }},
      {"CloseMetaFile of 0", [&] { return CloseMetaFile(0) == 0; }},
      {"DeleteMetaFile of a recording", [&] { return !DeleteMetaFile(o.recording); }},
      {"DeleteMetaFile of a deleted one", [&] { return !DeleteMetaFile(o.staleMetafile); }},
      {"PlayMetaFile of a deleted metafile",
       [&] { return !PlayMetaFile(o.raster, o.staleMetafile); }},
      {"PlayMetaFile into a pen", [&] { return !PlayMetaFile(o.pen, o.metafile); }},
      {"GetMetaFileBitsEx of a pen", [&] { return GetMetaFileBitsEx(o.pen, 0, nullptr) == 0; }},
      {"DeleteObject of a recording", [&] { return !DeleteObject(o.recording); }},
      {"DeleteObject of 0", [&] { return !DeleteObject(0); }},
      {"DeleteObject twice", [&] { return !DeleteObject(o.stalePen); }},
      {"GetObjectA of a device", [&] { return GetObjectA(o.raster, sizeof font, &font) == 0; }},
      {"GetStockObject beyond the table", [&] { return GetStockObject(99) == 0; }},
      {"GetStockObject 9 (none)", [&] { return GetStockObject(9) == 0; }},
      {"GetStockObject 12 (none)", [&] { return GetStockObject(12) == 0; }},
      {"GetStockObject 15, past the last", [&] { return GetStockObject(15) == 0; }},
      {"GetStockObject -1", [&] { return GetStockObject(-1) == 0; }},
      {"GetDeviceCaps of a metafile", [&] { return GetDeviceCaps(o.metafile, HORZRES) == 0; }},
      {"DeleteDC of a pen", [&] { return !DeleteDC(o.pen); }},
      {"SaveDC of a block", [&] { return SaveDC(o.block) == 0; }},
      {"RestoreDC without a saved state", [&] { return !RestoreDC(o.raster, -1); }},
      {"GlobalLock of a pen", [&] { return GlobalLock(o.pen) == nullptr; }},
      {"GlobalLock of a freed block", [&] { return GlobalLock(o.staleBlock) == nullptr; }},
      {"GlobalSize of a recording", [&] { return GlobalSize(o.recording) == 0; }},
      {"GlobalFree of a pen gives it back", [&] { return GlobalFree(o.pen) == o.pen; }},
      {"GlobalUnlock of a metafile", [&] { return !GlobalUnlock(o.metafile); }},
      {"CloseHandle of a metafile", [&] { return !CloseHandle(o.metafile); }},
      {"CloseHandle of INVALID_HANDLE_VALUE", [&] { return !CloseHandle(INVALID_HANDLE_VALUE); }},
      {"ReadFile of a block",
       [&] { return !ReadFile(o.block, buffer, sizeof buffer, &count, nullptr) && count == 0; }},
      {"WriteFile of a pen", [&] { return !WriteFile(o.pen, "x", 1, &count, nullptr); }},
      {"GetFileSize of a device",
       [&] { return GetFileSize(o.raster, nullptr) == INVALID_FILE_SIZE; }},
      {"SetClipboardData of a pen",
       [&] {
         OpenClipboard(0);
         const bool refused = SetClipboardData(CF_METAFILEPICT, o.pen) == 0;
         CloseClipboard();
         return refused;
       }},
      {"ZepGetRasterPixels of a recording",
       [&] { return ZepGetRasterPixels(o.recording, nullptr, nullptr, nullptr) == nullptr; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_TRUE(c.failsProperly());
  }
  // Nothing was disturbed by the misuse.
  EXPECT_NE(GetObjectA(o.pen, 0, nullptr), 0);
  EXPECT_EQ(GlobalSize(o.block), 16u);
  EXPECT_TRUE(Rectangle(o.recording, 0, 0, 1, 1));
}

// Random 32-bit values are almost never live handles; the calls must
// simply refuse them.
TEST_F(Handles, ArbitraryValuesAreRefused) {
  uint32_t x = 0x12345678;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1664525u + 1013904223u;
    SelectObject(x, x);
    Rectangle(x, 0, 0, 1, 1);
    DeleteObject(x);
    GlobalFree(x);
    DeleteMetaFile(x);
    CloseHandle(x);
    DeleteDC(x);
  }
  EXPECT_EQ(GetStockObject(BLACK_PEN) != 0, true) << "stock objects survive";
  EXPECT_EQ(GetObjectA(GetStockObject(BLACK_PEN), 0, nullptr), static_cast<int>(sizeof(LOGPEN)));
}

// More objects than one shard of the table holds; every handle distinct,
// never 0 nor INVALID_HANDLE_VALUE; a handle whose slot was reused stays
// dead.
TEST_F(Handles, ManyObjectsGetDistinctHandles) {
  constexpr int kCount = 40000;
  std::vector<HPEN> pens;
  pens.reserve(kCount);
  for (int i = 0; i < kCount; ++i) {
    const HPEN pen = CreatePen(PS_SOLID, i, 0);
    ASSERT_NE(pen, 0u) << i;
    ASSERT_NE(pen, INVALID_HANDLE_VALUE);
    pens.push_back(pen);
  }
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_PEN), static_cast<UINT>(kCount));
  EXPECT_EQ(std::set<HPEN>(pens.begin(), pens.end()).size(), pens.size());
  LOGPEN lp;
  ASSERT_EQ(GetObjectA(pens[kCount - 1], sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnWidth.x, kCount - 1) << "each handle reaches its own object";
  const HPEN first = pens[0];
  ASSERT_TRUE(DeleteObject(first));
  const HPEN reused = CreatePen(PS_DASH, 7, 0);
  EXPECT_NE(reused, first) << "a new generation";
  EXPECT_FALSE(DeleteObject(first)) << "the old handle stays dead";
  EXPECT_EQ(GetObjectA(first, 0, nullptr), 0);
  DeleteObject(reused);
  for (int i = 1; i < kCount; ++i) DeleteObject(pens[i]);
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_PEN), 0u);
}

// One thread creating and deleting a pen in turn, as every drawing does:
// each new handle differs from each of the 4094 before it (a slot runs
// through 4095 generations before one comes back), never 0 nor
// INVALID_HANDLE_VALUE, and the old ones stay dead beside the new pen.
TEST_F(Handles, GenerationsRunThroughBeforeOneComesBack) {
  constexpr size_t kGenerations = 4095;
  std::vector<HPEN> handles;
  std::set<HPEN> recent;
  HDC dc = CreateMetaFileA(nullptr);
  for (size_t i = 0; i < 3 * kGenerations; ++i) {
    const HPEN pen = CreatePen(PS_SOLID, static_cast<int>(i), 0);
    ASSERT_NE(pen, 0u) << i;
    ASSERT_NE(pen, INVALID_HANDLE_VALUE) << i;
    if (i >= kGenerations) recent.erase(handles[i - kGenerations]);
    ASSERT_TRUE(recent.insert(pen).second) << "handle " << i << " came back too soon";
    if (i > 0) {
      ASSERT_FALSE(DeleteObject(handles[i - 1])) << i;
      ASSERT_EQ(SelectObject(dc, handles[i - 1]), 0u) << i;
    }
    LOGPEN lp;
    ASSERT_EQ(GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp)) << i;
    ASSERT_EQ(lp.lopnWidth.x, static_cast<LONG>(i)) << "the new pen survives the old handle";
    handles.push_back(pen);
    ASSERT_TRUE(DeleteObject(pen)) << i;
  }
  DeleteMetaFile(CloseMetaFile(dc));
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_PEN), 0u);
}

// GetObjectA at every buffer size: the first bytes of the description the
// object was made from, the rest of the buffer left as it was.  A font's
// face name is written up to its NUL only (all 32 bytes without one), and
// a whole LOGFONTA ends in NUL, as the real GDI does.
TEST_F(Handles, DescriptionsAtEveryLength) {
  LOGFONTA arial{};
  arial.lfHeight = -13;
  arial.lfWeight = FW_BOLD;
  arial.lfItalic = 1;
  arial.lfPitchAndFamily = FF_SWISS;
  std::memset(arial.lfFaceName, 'x', sizeof arial.lfFaceName);
  std::memcpy(arial.lfFaceName, "Arial", 6);  // bytes after the NUL stay 'x'
  LOGFONTA unended = arial;
  std::memset(unended.lfFaceName, 'y', sizeof unended.lfFaceName);  // no NUL at all
  const LOGBRUSH hatched{BS_HATCHED, RGB(9, 8, 7), 4};              // a cross hatch
  const LOGPEN dashed{PS_DASH, POINT{3, 0}, RGB(1, 2, 3)};
  constexpr size_t kFaceAt = offsetof(LOGFONTA, lfFaceName);
  const struct {
    const char* why;
    HGDIOBJ object;
    const void* description;
    size_t size;
    size_t written;  // bytes that may be written short of a whole description
  } cases[] = {
      {"pen", CreatePen(dashed.lopnStyle, dashed.lopnWidth.x, dashed.lopnColor), &dashed,
       sizeof dashed, sizeof dashed},
      {"brush", CreateBrushIndirect(&hatched), &hatched, sizeof hatched, sizeof hatched},
      {"font, face up to its NUL", CreateFontIndirectA(&arial), &arial, sizeof arial, kFaceAt + 6},
      {"font, face without a NUL", CreateFontIndirectA(&unended), &unended, sizeof unended,
       sizeof unended},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_NE(c.object, 0u);
    EXPECT_EQ(GetObjectA(c.object, 0, nullptr), static_cast<int>(c.size));
    const auto* want = static_cast<const uint8_t*>(c.description);
    for (size_t n = 1; n <= c.size + 4; ++n) {
      SCOPED_TRACE(n);
      std::vector<uint8_t> buffer(n, 0xCC);
      const size_t filled = std::min(n, c.size);
      ASSERT_EQ(GetObjectA(c.object, static_cast<int>(n), buffer.data()), static_cast<int>(filled));
      std::vector<uint8_t> expected(n, 0xCC);
      std::copy(want, want + std::min(filled, c.written), expected.begin());
      if (c.size == sizeof(LOGFONTA) && filled == c.size) expected[c.size - 1] = 0;
      ASSERT_EQ(buffer, expected);
    }
    EXPECT_TRUE(DeleteObject(c.object));
  }
}

// Each stock number reaches the object Windows gives it.
TEST_F(Handles, StockObjectsByNumber) {
  const struct {
    const char* why;
    int number;
    UINT style;  // lbStyle or lopnStyle
    COLORREF color;
  } brushes[] =
      {
          {"white brush", WHITE_BRUSH, BS_SOLID, 0xFFFFFF},
          {"light grey brush", 1, BS_SOLID, 0xC0C0C0},
          {"grey brush", 2, BS_SOLID, 0x808080},
          {"dark grey brush", 3, BS_SOLID, 0x404040},
          {"black brush", BLACK_BRUSH, BS_SOLID, 0},
          {"null brush", NULL_BRUSH, BS_NULL, 0},
      },
    pens[] = {
        {"white pen", WHITE_PEN, PS_SOLID, 0xFFFFFF},
        {"black pen", BLACK_PEN, PS_SOLID, 0},
        {"null pen", NULL_PEN, PS_NULL, 0},
    };
  for (const auto& b : brushes) {
    SCOPED_TRACE(b.why);
    LOGBRUSH lb{};
    ASSERT_EQ(GetObjectA(GetStockObject(b.number), sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, b.style);
    EXPECT_EQ(lb.lbColor, b.color);
  }
  for (const auto& p : pens) {
    SCOPED_TRACE(p.why);
    LOGPEN lp{};
    ASSERT_EQ(GetObjectA(GetStockObject(p.number), sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, p.style);
    EXPECT_EQ(lp.lopnColor, p.color);
  }
  for (const int font : {SYSTEM_FONT, DEVICE_DEFAULT_FONT}) {
    SCOPED_TRACE(font);
    EXPECT_EQ(GetObjectA(GetStockObject(font), 0, nullptr), static_cast<int>(sizeof(LOGFONTA)));
  }
}

TEST_F(Handles, LiveCountsByKind) {
  const LOGBRUSH solid{BS_SOLID, 0, 0};
  LOGFONTA lf{};
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HBRUSH brush = CreateBrushIndirect(&solid);
  HFONT font = CreateFontIndirectA(&lf);
  HDC recording = CreateMetaFileA(nullptr);
  HMETAFILE mf = CloseMetaFile(CreateMetaFileA(nullptr));
  HDC raster = ZepCreateRasterDC(1, 1, 1, 1, 0);
  HGLOBAL block = GlobalAlloc(GHND, 1);
  const struct {
    int kind;
    UINT count;
  } expected[] = {{ZEP_OBJ_PEN, 1},       {ZEP_OBJ_BRUSH, 1},    {ZEP_OBJ_FONT, 1},
                  {ZEP_OBJ_RECORDING, 1}, {ZEP_OBJ_METAFILE, 1}, {ZEP_OBJ_DC, 1},
                  {ZEP_OBJ_GLOBAL, 1},    {ZEP_OBJ_FILE, 0},     {ZEP_OBJ_ANY, 7}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.kind);
    EXPECT_EQ(ZepCountLiveObjects(e.kind), e.count);
  }
  EXPECT_EQ(ZepCountLiveObjects(99), 0u);
  EXPECT_EQ(ZepCountLiveObjects(-1), 0u);
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteObject(font);
  DeleteDC(recording);
  DeleteMetaFile(mf);
  DeleteDC(raster);
  GlobalFree(block);
}

// Sixteen threads record the same picture at once; each gets the bytes
// one thread alone records, and nothing is left behind.
TEST_F(Handles, ThreadsRecordIndependently) {
  const auto recordOne = [] {
    const LOGBRUSH solid{BS_SOLID, RGB(1, 2, 3), 0};
    HDC dc = CreateMetaFileA(nullptr);
    HPEN pen = CreatePen(PS_INSIDEFRAME, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateBrushIndirect(&solid);
    SetWindowExtEx(dc, 3000, -1200, nullptr);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    for (int i = 0; i < 40; ++i) Rectangle(dc, i * 50, 0, i * 50 + 25, -800);
    TextOutA(dc, 10, -900, "A1234B", 6);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    HMETAFILE mf = CloseMetaFile(dc);
    DeleteObject(pen);
    DeleteObject(brush);
    Bytes b = metafileBytes(mf);
    DeleteMetaFile(mf);
    return b;
  };
  const Bytes reference = recordOne();
  ASSERT_FALSE(reference.empty());
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        if (recordOne() != reference) ++mismatches;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// A thread that drew on a recording last still reaches only the context a
// handle names: a closed one, a reused one and values that name none are
// refused, and records never land in another recording.
TEST_F(Handles, EachCallReachesTheContextItsHandleNames) {
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HDC a = CreateMetaFileA(nullptr);
  HDC b = CreateMetaFileA(nullptr);
  ASSERT_TRUE(a != 0 && b != 0 && pen != 0);
  // Alternating, so that each call finds the other recording the thread's last.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Rectangle(a, 0, 0, 1, 1));
    EXPECT_TRUE(Rectangle(b, 0, 0, 2, 2));
    EXPECT_TRUE(Rectangle(b, 0, 0, 2, 2));
  }
  EXPECT_EQ(SetBkMode(b, TRANSPARENT), 1);
  // A selection into the recording that is not the thread's last.
  EXPECT_EQ(SelectObject(a, pen), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(a, GetStockObject(BLACK_PEN)), pen);
  struct Case {
    const char* why;
    HDC dc;
  };
  HDC closed = CreateMetaFileA(nullptr);
  DeleteMetaFile(CloseMetaFile(closed));
  const Case refused[] = {{"a closed recording", closed},
                          {"handle 0", 0},
                          {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE},
                          {"a pen", pen}};
  const auto expectRefused = [&](HDC dc) {
    EXPECT_FALSE(Rectangle(dc, 0, 0, 4, 4));
    EXPECT_FALSE(TextOutA(dc, 0, 0, "A", 1));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), 0);
    EXPECT_EQ(SetBkColor(dc, 0), CLR_INVALID);
    EXPECT_FALSE(SetWindowOrgEx(dc, 1, 1, nullptr));
    EXPECT_EQ(SelectObject(dc, pen), 0u);
    EXPECT_EQ(CloseMetaFile(dc), 0u);
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.why);
    {
      SCOPED_TRACE("after a recording closed since");
      HDC gone = CreateMetaFileA(nullptr);
      EXPECT_TRUE(Rectangle(gone, 0, 0, 3, 3));
      DeleteMetaFile(CloseMetaFile(gone));
      expectRefused(c.dc);
    }
    {
      SCOPED_TRACE("after an open recording");
      EXPECT_TRUE(Rectangle(a, 0, 0, 1, 1));
      expectRefused(c.dc);
    }
  }
  const zeptest::Wmf inA = zeptest::readWmf(closeAndRead(a));
  const zeptest::Wmf inB = zeptest::readWmf(closeAndRead(b));
  EXPECT_EQ(inA.all(zeptest::kRectangle).size(), 3u + 4u);
  EXPECT_EQ(inB.all(zeptest::kRectangle).size(), 6u);
  EXPECT_EQ(inA.all(zeptest::kSetBkMode).size(), 0u);
  EXPECT_EQ(inB.all(zeptest::kSetBkMode).size(), 1u);
  EXPECT_EQ(inA.all(zeptest::kSelectObject).size(), 2u);
  EXPECT_EQ(inB.all(zeptest::kSelectObject).size(), 0u);
  for (const auto& r : inA.all(zeptest::kRectangle)) EXPECT_EQ(r.words.at(0), 1u) << "A's own";
  DeleteObject(pen);
}

// The drawing calls on a device right after calls on a recording, and the
// other way round: each draws on, or records into, the context its handle
// names, whatever kind of context the thread used last.
TEST_F(Handles, DrawingReachesTheKindOfContextItsHandleNames) {
  HDC recording = CreateMetaFileA(nullptr);
  HDC device = ZepCreateRasterDC(8, 8, 4, 4, 0xFFFFFFFF);
  ASSERT_TRUE(recording != 0 && device != 0);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  ASSERT_NE(SelectObject(device, black), 0u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(Rectangle(recording, 0, 0, 1, 1));
    EXPECT_TRUE(Rectangle(device, 0, 0, 4 + i, 4 + i));
    EXPECT_TRUE(TextOutA(recording, 0, 0, "A", 1));
    EXPECT_TRUE(TextOutA(device, 0, 0, "A", 1));
  }
  int width = 0, height = 0, stride = 0;
  const DWORD* pixels = ZepGetRasterPixels(device, &width, &height, &stride);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0u) << "the device's rectangle was drawn";
  const zeptest::Wmf w = zeptest::readWmf(closeAndRead(recording));
  ASSERT_TRUE(w.valid);
  EXPECT_EQ(w.all(zeptest::kRectangle).size(), 2u) << "only the recording's own" << w.listing();
  EXPECT_EQ(w.all(zeptest::kExtTextOut).size(), 2u) << w.listing();
  EXPECT_TRUE(DeleteDC(device));
}

// A recording the thread drew on last, closed by another thread and its
// object reused there under a new handle: the old handle reaches nothing,
// the new one its own recording.
TEST_F(Handles, ContextClosedAndReusedByAnotherThread) {
  HDC old = CreateMetaFileA(nullptr);
  ASSERT_NE(old, 0u);
  EXPECT_TRUE(Rectangle(old, 0, 0, 1, 1));
  HDC reused = 0;
  std::thread([&] {
    DeleteMetaFile(CloseMetaFile(old));
    reused = CreateMetaFileA(nullptr);
  }).join();
  ASSERT_NE(reused, 0u);
  ASSERT_NE(reused, old);
  EXPECT_FALSE(Rectangle(old, 0, 0, 5, 5));
  EXPECT_EQ(SetBkMode(old, TRANSPARENT), 0);
  EXPECT_TRUE(Rectangle(reused, 0, 0, 2, 2));
  const zeptest::Wmf wmf = zeptest::readWmf(closeAndRead(reused));
  ASSERT_EQ(wmf.all(zeptest::kRectangle).size(), 1u) << wmf.listing();
  EXPECT_EQ(wmf.all(zeptest::kRectangle)[0].words.at(0), 2u);
}

// Threads creating and deleting objects at once never see each other's
// handles collide.
TEST_F(Handles, ConcurrentHandlesAreDistinct) {
  constexpr int kThreads = 16, kEach = 2000;
  std::vector<std::vector<HPEN>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) made[t].push_back(CreatePen(PS_SOLID, t, 0));
      // Churn: delete and recreate half while the others work.
      for (int i = 0; i < kEach; i += 2) {
        DeleteObject(made[t][i]);
        made[t][i] = CreatePen(PS_SOLID, t, 0);
      }
    });
  }
  for (auto& t : threads) t.join();
  std::set<HPEN> all;
  for (int t = 0; t < kThreads; ++t) {
    for (HPEN pen : made[t]) {
      ASSERT_NE(pen, 0u);
      all.insert(pen);
      LOGPEN lp;
      ASSERT_EQ(GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
      ASSERT_EQ(lp.lopnWidth.x, t) << "the handle reaches its own thread's pen";
    }
  }
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  for (HPEN pen : all) DeleteObject(pen);
}

// Each thread keeps the slots of the objects it deleted for its next ones;
// the live counts stay exact when objects are made in one thread and
// deleted in another, and when threads end, and a kept slot never brings a
// deleted handle back.
TEST_F(Handles, CountsAndStaleHandlesAcrossThreads) {
  const UINT pens = ZepCountLiveObjects(ZEP_OBJ_PEN);
  HPEN kept[2] = {};
  HPEN deleted = 0;
  std::thread([&] {
    kept[0] = CreatePen(PS_SOLID, 1, 0);
    kept[1] = CreatePen(PS_SOLID, 2, 0);
    deleted = CreatePen(PS_SOLID, 3, 0);
    DeleteObject(deleted);
  }).join();
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_PEN), pens + 2) << "the ended thread's two pens";
  for (HPEN pen : kept) EXPECT_TRUE(DeleteObject(pen)) << "deleted by another thread";
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_PEN), pens);

  std::vector<HPEN> fresh;
  for (int i = 0; i < 50; ++i) fresh.push_back(CreatePen(PS_SOLID, 4, 0));
  EXPECT_EQ(std::count(fresh.begin(), fresh.end(), deleted), 0) << "a new generation";
  EXPECT_EQ(GetObjectA(deleted, 0, nullptr), 0);
  EXPECT_FALSE(DeleteObject(deleted));
  for (HPEN pen : fresh) DeleteObject(pen);
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_PEN), pens);

  // A thread that only deletes pens another made, more than it keeps for
  // reuse: counted exactly, before and after it ends.
  HPEN given[12];
  for (HPEN& pen : given) pen = CreatePen(PS_SOLID, 5, 0);
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_PEN), pens + 12);
  std::atomic<UINT> whileAlive{0};
  std::thread([&] {
    for (HPEN pen : given) EXPECT_TRUE(DeleteObject(pen));
    whileAlive = ZepCountLiveObjects(ZEP_OBJ_PEN);
  }).join();
  EXPECT_EQ(whileAlive.load(), pens);
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_PEN), pens);
  for (HPEN& pen : given) pen = CreatePen(PS_SOLID, 6, 0);
  for (HPEN pen : given) EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_PEN), pens);

  // Many short threads, each deleting what it made: nothing is left.
  for (int t = 0; t < 32; ++t) {
    std::thread([] {
      for (int i = 0; i < 10; ++i) DeleteObject(CreatePen(PS_SOLID, 1, 0));
    }).join();
  }
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_PEN), pens);
}

// A private recording's metafile, once deleted, waits for that recording's
// next opening, reserved again: it comes back under a handle of its own,
// the deleted handle stays dead, and only the metafiles alive are counted,
// whatever the order they are deleted in.
TEST_F(Handles, PrivateMetafilesComeBackUnderNewHandles) {
  struct Made {
    HMETAFILE mf;
    Bytes expected;
  };
  std::vector<Made> alive;
  std::vector<HMETAFILE> dead;
  std::set<HMETAFILE> seen;
  for (int round = 0; round < 300; ++round) {
    HDC dc = CreateMetaFileA(nullptr);
    SetWindowExtEx(dc, round, 7, nullptr);
    const Bytes expected = closeAndRead(dc);
    ZepRecording* r = ZepRecOpen(nullptr);
    ASSERT_NE(r, nullptr);
    ZepRecSetWindowExt(r, round, 7);
    const HMETAFILE mf = ZepRecClose(r);
    ASSERT_NE(mf, 0u);
    ASSERT_TRUE(seen.insert(mf).second) << "round " << round << ": a handle came back";
    alive.push_back({mf, expected});
    // Two of three deleted, the newest or an older one in turn.
    if (round % 3 != 0) {
      const size_t i = round % 2 == 0 ? alive.size() - 1 : alive.size() / 2;
      ASSERT_TRUE(DeleteMetaFile(alive[i].mf)) << "round " << round;
      dead.push_back(alive[i].mf);
      alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_METAFILE), static_cast<UINT>(alive.size()));
  for (HMETAFILE mf : dead) {
    EXPECT_EQ(GetMetaFileBitsEx(mf, 0, nullptr), 0u);
    EXPECT_FALSE(DeleteMetaFile(mf));
  }
  for (const Made& m : alive) {
    EXPECT_EQ(metafileBytes(m.mf), m.expected);
    EXPECT_TRUE(DeleteMetaFile(m.mf));
  }
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_METAFILE), 0u);
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_RECORDING), 0u);
}

// Threads take the table's 64 shards in turn, so that with more threads
// than shards several share one, and a private recording one of them gives
// back is taken again by another.  Each recording, drawn and read at once
// on every thread, holds exactly its own thread's records, the bytes the
// handle calls record, and none is left live.
TEST_F(Handles, PrivateRecordingsOfThreadsSharingAShard) {
  constexpr int kThreads = 160;
  constexpr int kRounds = 100;
  std::atomic<int> wrong{0};
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &wrong, &waiting] {
      // All at once, so that threads of one shard overlap.
      --waiting;
      while (waiting.load() > 0) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        HDC dc = CreateMetaFileA(nullptr);
        SetWindowExtEx(dc, t, round, nullptr);
        Rectangle(dc, t, round, t + 1, round + 1);
        const Bytes expected = closeAndRead(dc);
        ZepRecording* r = ZepRecOpen(nullptr);
        if (r == nullptr) {
          ++wrong;
          continue;
        }
        ZepRecSetWindowExt(r, t, round);
        ZepRecRectangle(r, t, round, t + 1, round + 1);
        const HMETAFILE mf = ZepRecClose(r);
        if (metafileBytes(mf) != expected) ++wrong;
        DeleteMetaFile(mf);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_RECORDING), 0u);
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_METAFILE), 0u);
}

}  // namespace
}  // namespace zepgditest
