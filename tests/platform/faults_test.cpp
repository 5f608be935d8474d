// The fault seam: an installed plan makes the chosen call fail the way the
// real call fails, counts calls from its installation, and nothing fails
// once it is removed.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform_test.h"
#include "support/temp_dir.h"
#include "zepgdi_faults.h"
#include "zepgdi_recording.h"

namespace zepgditest {
namespace {

using zepgdi::Call;
using zepgdi::FailNth;
using zepgdi::ScopedFaultPlan;

// The tests share one pattern: a plan object is built first, a ScopedFaultPlan installs it for a
// block, and its counters are read once the calls are done. The plan outlives the scope, so what
// it counted can still be checked after it is removed. The later tests also run the same drawing
// through single calls and compare bytes, results and calls asked.
class Faults : public PlatformTest {
 protected:
  // GoogleTest builds a new fixture object for each test, so each test gets its own TempDir
  // object.
  zeptest::TempDir dir_;
};

// Each call that can fail, failed once, with what the failure leaves.
TEST_F(Faults, EachCallFailsLikeTheRealOne) {
  // One path serves the whole table, so a case that depends on the file being present, absent or
  // of a known content must arrange that itself before its call.
  const std::string file = dir_.file("f.bin");
  const LOGBRUSH solid{BS_SOLID, 0, 0};
  LOGFONTA lf{};
  const struct {
    Call call;
    const char* why;
    // Runs later, in the loop below, with the plan already installed. Its set-up must therefore
    // use calls other than the one under test, or the plan would fail the set-up instead. It must
    // also release what it made, because the loop counts the live objects afterwards.
    std::function<bool()> failed;  // runs the call under the plan
  } cases[] = {
      {Call::CreateMetaFileA, "0, and no file made",
       [&] {
         // A file left at this path would give GetShortPathNameA a name to return, and the check
         // that no file was made would fail for the wrong reason.
         std::remove(file.c_str());
         return CreateMetaFileA(file.c_str()) == 0 &&
                GetShortPathNameA(file.c_str(), nullptr, 0) == 0;
       }},
      {Call::CloseMetaFile, "0; the disk recording's file is left empty and the recording gone",
       [&] {
         HDC dc = CreateMetaFileA(file.c_str());
         Rectangle(dc, 0, 0, 1, 1);
         // The failed close still consumes the recording: the live count drops to 0 and a further
         // Rectangle on dc is refused. There is no metafile handle to delete.
         const bool failed = CloseMetaFile(dc) == 0;
         return failed && zeptest::readFile(file).empty() &&
                ZepCountLiveObjects(ZEP_OBJ_RECORDING) == 0 && !Rectangle(dc, 0, 0, 1, 1);
       }},
      {Call::GetMetaFileA, "0",
       [&] {
         // Puts a real metafile on disk first, since the file outlasts DeleteMetaFile. The 0 from
         // GetMetaFileA then comes from the plan and not from a missing file.
         DeleteMetaFile(CloseMetaFile(CreateMetaFileA(file.c_str())));
         return GetMetaFileA(file.c_str()) == 0;
       }},
      {Call::SetMetaFileBitsEx, "0",
       [&] {
         HMETAFILE mf = CloseMetaFile(CreateMetaFileA(nullptr));
         // Bits taken from a real metafile are well formed, so the plan is the reason for the
         // refusal.
         const Bytes b = metafileBytes(mf);
         DeleteMetaFile(mf);
         return SetMetaFileBitsEx(static_cast<UINT>(b.size()), b.data()) == 0;
       }},
      {Call::PlayMetaFile, "FALSE",
       [&] {
         HMETAFILE mf = CloseMetaFile(CreateMetaFileA(nullptr));
         HDC dc = ZepCreateRasterDC(1, 1, 1, 1, 0);
         const bool failed = !PlayMetaFile(dc, mf);
         DeleteDC(dc);
         DeleteMetaFile(mf);
         return failed;
       }},
      {Call::GetShortPathNameA, "0 for an existing file",
       [&] {
         // The unnamed stream is destroyed at the end of this statement, which flushes and closes
         // the file before the next call looks at it.
         std::ofstream(file) << "x";
         char buffer[260];
         return GetShortPathNameA(file.c_str(), buffer, sizeof buffer) == 0;
       }},
      {Call::CreateFileA, "INVALID_HANDLE_VALUE and the file not emptied",
       [&] {
         std::ofstream(file) << "keep";
         const HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, 0);
         // CREATE_ALWAYS empties an existing file when it succeeds. The 4 bytes of "keep" still
         // being there shows that the failure comes before the file is touched.
         return h == INVALID_HANDLE_VALUE && zeptest::readFile(file).size() == 4;
       }},
      {Call::ReadFile, "TRUE with fewer bytes than asked, and they are reported",
       [&] {
         std::ofstream(file) << "0123456789";
         HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, 0);
         char buffer[10];
         DWORD read = 0;
         // A short read still returns TRUE, so a caller that tests the result alone would miss it;
         // the count is what tells.
         const bool ok = ReadFile(h, buffer, 10, &read, nullptr);
         CloseHandle(h);
         return ok && read < 10;
       }},
      {Call::WriteFile, "TRUE with fewer bytes than asked, and the file holds just those",
       [&] {
         HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, 0);
         DWORD written = 0;
         const bool ok = WriteFile(h, "0123456789", 10, &written, nullptr);
         // Closed before the file is read back, so that the size compared with written is that of
         // the finished file.
         CloseHandle(h);
         return ok && written < 10 && zeptest::readFile(file).size() == written;
       }},
      {Call::GetFileSize, "INVALID_FILE_SIZE",
       [&] {
         std::ofstream(file) << "x";
         HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, 0);
         const bool failed = GetFileSize(h, nullptr) == INVALID_FILE_SIZE;
         CloseHandle(h);
         return failed;
       }},
      {Call::OpenClipboard, "FALSE, and the clipboard stays closed",
       [&] { return !OpenClipboard(0) && !CloseClipboard(); }},
      {Call::EmptyClipboard, "FALSE",
       [&] {
         // The clipboard has to be open for EmptyClipboard to work at all; without this the call
         // would fail even with no plan.
         OpenClipboard(0);
         const bool failed = !EmptyClipboard();
         CloseClipboard();
         return failed;
       }},
      {Call::SetClipboardData, "0, and the block stays the caller's",
       [&] {
         HGLOBAL block = GlobalAlloc(GHND, 32);
         OpenClipboard(0);
         const bool failed = SetClipboardData(CF_METAFILEPICT, block) == 0;
         CloseClipboard();
         // GlobalFree returns 0 on success, so the last test shows that the block still belongs to
         // the caller. After a successful SetClipboardData the clipboard would own it.
         return failed && !IsClipboardFormatAvailable(CF_METAFILEPICT) && GlobalFree(block) == 0;
       }},
      {Call::GetDeviceCaps, "0",
       [&] {
         HDC dc = ZepCreateRasterDC(10, 10, 10, 10, 0);
         // Without the plan the answer would be 10, the width given to ZepCreateRasterDC.
         const bool failed = GetDeviceCaps(dc, HORZRES) == 0;
         DeleteDC(dc);
         return failed;
       }},
      {Call::GlobalAlloc, "0", [&] { return GlobalAlloc(GHND, 32) == 0; }},
      {Call::GlobalLock, "NULL, and no lock taken",
       [&] {
         HGLOBAL block = GlobalAlloc(GHND, 32);
         const bool failed = GlobalLock(block) == nullptr && !GlobalUnlock(block);
         GlobalFree(block);
         return failed;
       }},
      {Call::CreatePen, "0", [&] { return CreatePen(PS_SOLID, 1, 0) == 0; }},
      {Call::CreateBrushIndirect, "0", [&] { return CreateBrushIndirect(&solid) == 0; }},
      {Call::CreateFontIndirectA, "0", [&] { return CreateFontIndirectA(&lf) == 0; }},
      {Call::SelectObject, "0, and nothing recorded",
       [&] {
         HDC dc = CreateMetaFileA(nullptr);
         const bool failed = SelectObject(dc, GetStockObject(BLACK_PEN)) == 0;
         // 24 bytes are an empty metafile: the 18-byte header and the 6-byte end record. A
         // recorded selection would make it longer.
         return failed && closeAndRead(dc).size() == 24;
       }},
      {Call::GetObjectA, "0, nothing written",
       [&] {
         LOGFONTA out;
         // The filler makes an untouched lfHeight read 0x77777777, so a write to that field before
         // the failure would show.
         std::memset(&out, 0x77, sizeof out);
         return GetObjectA(GetStockObject(SYSTEM_FONT), sizeof out, &out) == 0 &&
                out.lfHeight == 0x77777777;
       }},
      {Call::Rectangle, "FALSE, nothing recorded",
       [&] {
         HDC dc = CreateMetaFileA(nullptr);
         return !Rectangle(dc, 0, 0, 1, 1) && closeAndRead(dc).size() == 24;
       }},
      {Call::TextOutA, "FALSE, nothing recorded",
       [&] {
         HDC dc = CreateMetaFileA(nullptr);
         return !TextOutA(dc, 0, 0, "A", 1) && closeAndRead(dc).size() == 24;
       }},
      {Call::SaveDC, "0",
       [&] {
         HDC dc = ZepCreateRasterDC(1, 1, 1, 1, 0);
         // With no state saved, RestoreDC(-1) has nothing to go back to, so its refusal confirms
         // that the failed SaveDC left no state behind.
         const bool failed = SaveDC(dc) == 0 && !RestoreDC(dc, -1);
         DeleteDC(dc);
         return failed;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Position 1 without the everyAfter argument fails the first call of this function and lets
    // later ones through, so failed() must end at exactly 1.
    FailNth plan(c.call, 1);
    {
      // The inner block limits the plan to the case itself; the clipboard reset and the counts
      // below run with no plan installed.
      ScopedFaultPlan scope(plan);
      EXPECT_TRUE(c.failed());
    }
    EXPECT_EQ(plan.failed(), 1u) << "the plan was asked and failed the call once";
    ZepClipboardReset();
    // Catches both a failing call that leaks and a case that forgets to clean up, before either
    // can disturb the next case.
    EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_ANY), 0u) << "nothing left behind";
  }
}

// The running count starts at the installation; only the nth call fails.
TEST_F(Faults, OnlyTheNthCallFails) {
  FailNth plan(Call::CreatePen, 2);
  HPEN pens[3] = {};
  {
    ScopedFaultPlan scope(plan);
    // Calls 1 and 3 succeed and call 2 returns 0.
    for (HPEN& p : pens) p = CreatePen(PS_SOLID, 1, 0);
  }
  EXPECT_NE(pens[0], 0u);
  EXPECT_EQ(pens[1], 0u);
  EXPECT_NE(pens[2], 0u);
  // asked() counts the calls that went through as well as the one that failed.
  EXPECT_EQ(plan.asked(), 3u);
  {
    // Installing the same plan again starts from 1. Had the count run on, these two calls would be
    // the fourth and fifth and both would succeed.
    ScopedFaultPlan again(plan);  // counts restart
    HPEN first = CreatePen(PS_SOLID, 1, 0);
    HPEN second = CreatePen(PS_SOLID, 1, 0);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(second, 0u);
    DeleteObject(first);
  }
  HPEN after = CreatePen(PS_SOLID, 1, 0);
  EXPECT_NE(after, 0u) << "no plan, no failure";
  DeleteObject(after);
  // pens[1] is 0 from the failed call, so there are just two pens left to delete.
  DeleteObject(pens[0]);
  DeleteObject(pens[2]);
}

// The plan sees the capability asked and the access mask, and can fail
// just those.
TEST_F(Faults, PlansSeeTheDetail) {
  // For GetDeviceCaps, detail is the capability index, so a plan can single out one capability
  // whatever the number of the call.
  struct OnlyVertSize : zepgdi::FaultPlan {
    bool shouldFail(Call call, unsigned, int detail) override {
      return call == Call::GetDeviceCaps && detail == VERTSIZE;
    }
  } caps;
  HDC dc = ZepCreateRasterDC(10, 20, 30, 40, 0);
  {
    ScopedFaultPlan scope(caps);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 10);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 20);
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 30);
    EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), 0) << "the capability asked";
  }
  // The same call gives the real 40 once the plan is gone, so the 0 above was the plan's doing.
  EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), 40);
  DeleteDC(dc);

  struct NoReading : zepgdi::FaultPlan {
    // For CreateFileA, detail carries the access mask as an int. GENERIC_READ is its top bit,
    // which makes the int negative; the cast turns it back into plain bits for the test.
    bool shouldFail(Call call, unsigned, int detail) override {
      return call == Call::CreateFileA && (static_cast<DWORD>(detail) & GENERIC_READ) != 0;
    }
  } reads;
  const std::string file = dir_.file("x");
  // Stays installed to the end of the test, so everything below runs under it.
  ScopedFaultPlan scope(reads);
  // A write-only mask has no read bit, so this open succeeds. It also creates the file, which
  // means the OPEN_EXISTING below can fail only because of the plan.
  HANDLE w = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, 0);
  EXPECT_NE(w, INVALID_HANDLE_VALUE);
  CloseHandle(w);
  EXPECT_EQ(CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0),
            INVALID_HANDLE_VALUE);
}

// A row of a private recording asks the plan once a record, as its single
// calls do: the failing record alone is left out, the rest recorded as the
// single calls record them.
TEST_F(Faults, RowsFailRecordByRecord) {
  // Pairs of near and far edges: rectangle i runs from edges[2 * i] to edges[2 * i + 1], so the
  // third is 20 to 21.
  const int edges[8] = {0, 1, 10, 11, 20, 21, 30, 31};
  const int along[4] = {5, 15, 25, 35};
  // Each row attempts 4 rectangles and 4 characters, and the plan touches one of the two kinds.
  // For TextOutA with nth 2 and everyAfter, character 1 is recorded and 2, 3 and 4 fail, which
  // gives 4 rectangles and 1 character.
  const struct {
    Call call;
    unsigned nth;
    bool everyAfter;
    int rectangles, characters;  // recorded
    const char* why;
  } rows[] = {
      {Call::Rectangle, 3, false, 3, 4, "the third rectangle"},
      {Call::Rectangle, 1, true, 0, 4, "every rectangle"},
      {Call::TextOutA, 4, false, 4, 3, "the last character"},
      {Call::TextOutA, 2, true, 4, 1, "every character from the second"},
      {Call::TextOutA, 1, true, 4, 0, "every character: mtMaxRecord that of a rectangle"},
  };
  const auto record = [&](bool inRows, const FailNth& plan0) {
    // Works on a copy, so the row and the single calls each start with fresh counters from the
    // same plan.
    FailNth plan = plan0;
    ScopedFaultPlan scope(plan);
    ZepRecording* r = ZepRecOpen(nullptr);
    int rectangles = 0, characters = 0;
    if (inRows) {
      // The 0 lays the rectangles out along x and the 1 in the next call lays the characters along
      // y, as the coordinates of the single calls below show.
      rectangles = ZepRecRectangleRow(r, 0, -1, -9, edges, 4);
      characters = ZepRecCharacterRow(r, 1, 3, along, "ABCD", 4);
    } else {
      for (int i = 0; i < 4; ++i)
        rectangles += ZepRecRectangle(r, edges[2 * i], -1, edges[2 * i + 1], -9);
      // "ABCD" + i points at character i, and the length 1 takes just that one.
      for (int i = 0; i < 4; ++i) characters += ZepRecTextOut(r, 3, along[i], "ABCD" + i, 1);
    }
    HMETAFILE mf = ZepRecClose(r);
    Bytes b = metafileBytes(mf);
    DeleteMetaFile(mf);
    return std::make_tuple(b, rectangles, characters, plan.asked());
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const FailNth plan(row.call, row.nth, row.everyAfter);
    const auto [rowBytes, rowRectangles, rowCharacters, rowAsked] = record(true, plan);
    const auto [singleBytes, rectangles, characters, asked] = record(false, plan);
    EXPECT_EQ(rowRectangles, row.rectangles);
    EXPECT_EQ(rowCharacters, row.characters);
    EXPECT_EQ(rectangles, row.rectangles);
    EXPECT_EQ(characters, row.characters);
    // Eight records are attempted but 4 are counted, since asked() covers only the function the
    // plan is for. Failed records are still asked about, so the count stays 4 in each row of the
    // table.
    EXPECT_EQ(rowAsked, 4u);
    EXPECT_EQ(asked, 4u);
    // Header 18, end record 6, then 14 bytes a rectangle and 16 a character. The first row gives
    // 18 + 6 + 3 * 14 + 4 * 16 = 130.
    EXPECT_EQ(rowBytes.size(), 18u + 6u + 14u * row.rectangles + 16u * row.characters);
    // Equal bytes also cover the header's totals. With no character recorded, the largest record
    // is a rectangle of 7 words and not a character of 8, so a row that counted its records before
    // asking the plan would differ here.
    EXPECT_EQ(rowBytes, singleBytes) << describe(rowBytes) << "\n" << describe(singleBytes);
  }
}

// A recording drawn by draw(r) under the plan: its bytes, the number draw
// says were recorded and the number of calls the plan was asked about.
template <typename Draw>
std::tuple<Bytes, int, unsigned> recordUnder(const FailNth& plan0, Draw draw) {
  // The copy keeps the caller's plan unchanged, so one plan can serve both the run and the single
  // calls.
  FailNth plan = plan0;
  ScopedFaultPlan scope(plan);
  ZepRecording* r = ZepRecOpen(nullptr);
  // draw runs with the plan installed and must return how many records it was told were made.
  const int recorded = draw(r);
  HMETAFILE mf = ZepRecClose(r);
  Bytes b = metafileBytes(mf);
  DeleteMetaFile(mf);
  return {b, recorded, plan.asked()};
}

// A run's rectangle or character that fails is left out, and the ones
// after it keep their places: each is where the steps of all before it
// lead, as when each is drawn by its own call.
TEST_F(Faults, RunsFailRecordByRecord) {
  // Each step is a width and the advance to the next start. From 100, codes 0, 1, 1, 0 give 100 to
  // 102, then 110 to 115, 130 to 135 and 150 to 152, which are the edges below.
  const ZepRunStep steps[2] = {{2, 10}, {5, 20}};  // the pairs (0, 0) and (1, 0)
  const unsigned char codes[8] = {0, 0, 1, 0, 1, 0, 0, 0};
  const int edges[8] = {100, 102, 110, 115, 130, 135, 150, 152};
  const int along[4] = {100, 110, 115, 125};  // steps of 10 and 5 in turn
  const auto rectangles = [&](ZepRecording* r) {
    // The run gets a start of 100 and the steps, not the edges, so it has to add the advance of a
    // failed rectangle too. If the second fails, the third must still start at 130 and not at 110.
    const ZepRectangleRun run{0, -1, -9, 1, 100, steps, 0, codes, 4};
    return ZepRecRectangleRun(r, &run);
  };
  const auto singleRectangles = [&](ZepRecording* r) {
    int recorded = 0;
    for (int i = 0; i < 4; ++i)
      recorded += ZepRecRectangle(r, edges[2 * i], -1, edges[2 * i + 1], -9);
    return recorded;
  };
  const auto characters = [&](ZepRecording* r) {
    // The two advances alternate from 100: plus 10, plus 5, plus 10, which gives the positions in
    // along.
    const ZepCharacterRun run{0, -7, 100, {10, 5}, "WXYZ", 4};
    return ZepRecCharacterRun(r, &run);
  };
  const auto singleCharacters = [&](ZepRecording* r) {
    int recorded = 0;
    for (int i = 0; i < 4; ++i) recorded += ZepRecTextOut(r, along[i], -7, "WXYZ" + i, 1);
    return recorded;
  };
  // Each plan fails one kind of record, and each drawing makes 4 of that kind. Failing from the
  // third on leaves 2; failing a single one leaves 3. The first is tried as well because the run
  // has no earlier record to continue from.
  const struct {
    Call call;
    unsigned nth;
    bool everyAfter;
    int recorded;
    const char* why;
  } rows[] = {
      {Call::Rectangle, 2, false, 3, "the second rectangle"},
      {Call::Rectangle, 3, true, 2, "every rectangle from the third"},
      {Call::Rectangle, 1, false, 3, "the first rectangle"},
      {Call::TextOutA, 2, false, 3, "the second character"},
      {Call::TextOutA, 3, true, 2, "every character from the third"},
      {Call::TextOutA, 1, false, 3, "the first character"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const FailNth plan(row.call, row.nth, row.everyAfter);
    // The function being failed decides which pair of drawings is compared; the other kind would
    // not be affected by the plan.
    const bool ofRectangles = row.call == Call::Rectangle;
    const auto [runBytes, runRecorded, runAsked] =
        ofRectangles ? recordUnder(plan, rectangles) : recordUnder(plan, characters);
    const auto [singleBytes, recorded, asked] =
        ofRectangles ? recordUnder(plan, singleRectangles) : recordUnder(plan, singleCharacters);
    EXPECT_EQ(runRecorded, row.recorded);
    EXPECT_EQ(recorded, row.recorded);
    EXPECT_EQ(runAsked, 4u);
    EXPECT_EQ(asked, 4u);
    // One failed rectangle leaves 18 + 6 + 3 * 14 = 66 bytes, one failed character 18 + 6 + 3 * 16
    // = 72.
    EXPECT_EQ(runBytes.size(), 18u + 6u + (ofRectangles ? 14u : 16u) * row.recorded);
    EXPECT_EQ(runBytes, singleBytes) << describe(runBytes) << "\n" << describe(singleBytes);
  }
}

// The calls that make several calls' work in one ask the plan for each
// part in the order of the calls they stand for, and fail each part as its
// own call fails: the same bytes, the same objects made, the same calls
// asked in the same order, whichever part fails.
TEST_F(Faults, PairedCallsFailAsTheirCalls) {
  // Every call asked, in order; the nth of one function fails.
  struct Logging : zepgdi::FaultPlan {
    Call fail;
    unsigned nth;
    std::vector<Call> asked;
    unsigned failed = 0;
    Logging(Call c, unsigned n) : fail(c), nth(n) {}
    bool shouldFail(Call call, unsigned n, int) override {
      // Logged before the decision, so a failing call appears in the list like any other. n counts
      // the calls of one function, not all calls together.
      asked.push_back(call);
      if (call != fail || n != nth) return false;
      ++failed;
      return true;
    }
  };
  // Everything one drawing leaves to compare. Object pointers differ between two recordings, so
  // objects are held as numbers.
  struct Drawn {
    Bytes bytes;
    std::vector<Call> asked;
    std::vector<int> objects;  // of each object made or replaced, the one it is (-1 for none)
    Bytes described;
    unsigned failed = 0;
  };
  const LOGBRUSH red{BS_SOLID, RGB(255, 0, 0), 0};
  const LOGBRUSH blue{BS_SOLID, RGB(0, 0, 255), 0};
  LOGFONTA font{};
  font.lfHeight = -300;
  // Five bytes without the NUL are enough, because font was zeroed and the next byte already ends
  // the name.
  std::memcpy(font.lfFaceName, "Arial", 5);
  // The objects of one recording by number: those made, then the stock ones.
  const auto draw = [&](bool paired, Call call, unsigned nth) {
    Logging plan(call, nth);
    Drawn d;
    // The buffer has 60 bytes and 50 are asked for, so the filler reveals a write past the end,
    // and shows what a failed description leaves behind.
    d.described.assign(60, 0xEE);
    ScopedFaultPlan scope(plan);
    ZepRecording* r = ZepRecOpen(nullptr);
    // The stock objects take numbers 0 to 4, and made ones follow from 5 in the order they are
    // noted. With no failure the pairs are noted as 5, 6, 7, 8 and the font as 9; putting the
    // stock objects back then reports the replaced ones as 9, 7, 8.
    std::vector<ZepRecObject*> known = {
        ZepRecStockObject(SYSTEM_FONT), ZepRecStockObject(BLACK_PEN),
        ZepRecStockObject(BLACK_BRUSH), ZepRecStockObject(WHITE_BRUSH),
        ZepRecStockObject(DEVICE_DEFAULT_FONT)};
    const auto note = [&](ZepRecObject* o) {
      if (o == nullptr) return d.objects.push_back(-1);
      auto at = std::find(known.begin(), known.end(), o);
      // insert may move the vector's storage, so at is taken again from its result before the
      // number is worked out.
      if (at == known.end()) at = known.insert(known.end(), o);
      d.objects.push_back(static_cast<int>(at - known.begin()));
    };
    ZepRecObject* firstPen = nullptr;
    if (paired) {
      // The first pair makes and selects the brush before the pen, the second the pen before the
      // brush. The single calls below must keep those two orders, or the asked lists would not
      // match.
      const ZepRecPenAndBrush back = ZepRecSelectNewBrushAndPen(r, &red, PS_INSIDEFRAME, 0, 7);
      const ZepRecPenAndBrush bars = ZepRecSelectNewPenAndBrush(r, PS_SOLID, 3, 9, &blue);
      for (ZepRecObject* o : {back.pen, back.brush, bars.pen, bars.brush}) note(o);
      firstPen = back.pen;
      ZepRecDescribeStock(SYSTEM_FONT, 50, d.described.data());
      note(ZepRecSelectNewFont(r, &font));
      for (int i : {SYSTEM_FONT, BLACK_PEN, BLACK_BRUSH}) note(ZepRecSelectStock(r, i));
    } else {
      ZepRecObject* brush = ZepRecCreateBrush(r, &red);
      ZepRecObject* pen = ZepRecCreatePen(r, PS_INSIDEFRAME, 0, 7);
      // Selected even when the creation above failed and the pointer is null, because the paired
      // call asks about the selection in that case too.
      ZepRecSelect(r, brush);
      ZepRecSelect(r, pen);
      ZepRecObject* barPen = ZepRecCreatePen(r, PS_SOLID, 3, 9);
      ZepRecObject* barBrush = ZepRecCreateBrush(r, &blue);
      ZepRecSelect(r, barPen);
      ZepRecSelect(r, barBrush);
      for (ZepRecObject* o : {pen, brush, barPen, barBrush}) note(o);
      firstPen = pen;
      ZepRecGetObject(ZepRecStockObject(SYSTEM_FONT), 50, d.described.data());
      ZepRecObject* made = ZepRecCreateFont(r, &font);
      // With the font's creation failed, made is null and this selection is still asked, which
      // keeps the numbering of the later SelectObject calls the same.
      ZepRecSelect(r, made);
      note(made);
      for (int i : {SYSTEM_FONT, BLACK_PEN, BLACK_BRUSH})
        note(ZepRecSelect(r, ZepRecStockObject(i)));
    }
    // Selected again: only its selection, or its create record too when
    // its first selection failed.
    note(ZepRecSelect(r, firstPen));
    HMETAFILE mf = ZepRecClose(r);
    d.bytes = metafileBytes(mf);
    DeleteMetaFile(mf);
    d.asked = plan.asked;
    d.failed = plan.failed;
    return d;
  };
  // SelectObject calls are numbered through the whole drawing: 1 and 2 for the first pair, 3 and 4
  // for the second, 5 for the font, 6 to 8 for the stock objects and 9 for the first pen selected
  // again. Call::Count with 0 matches no call, which gives the run without failures.
  const struct {
    Call call;
    unsigned nth;
    const char* why;
  } rows[] = {
      {Call::Count, 0, "nothing fails"},
      {Call::CreateBrushIndirect, 1, "the first object made, the brush"},
      {Call::CreatePen, 1, "the second object made"},
      {Call::CreatePen, 2, "the first of the second pair, the pen"},
      {Call::CreateBrushIndirect, 2, "the second of the second pair"},
      {Call::SelectObject, 1, "the first selection of a pair"},
      {Call::SelectObject, 2, "the pen's selection: selected later with its create record"},
      {Call::SelectObject, 4, "the second pair's second"},
      {Call::GetObjectA, 1, "the stock font's description"},
      {Call::CreateFontIndirectA, 1, "the font not made: its selection still asked"},
      {Call::SelectObject, 5, "the font not selected"},
      {Call::SelectObject, 6, "the stock font not selected back"},
      {Call::SelectObject, 8, "the last stock object"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    // The single calls set the expectation, so no golden data is needed for the failing cases.
    const Drawn calls = draw(false, row.call, row.nth);
    const Drawn paired = draw(true, row.call, row.nth);
    // Checked on both drawings, so that a row whose nth call is not reached cannot pass unnoticed.
    const unsigned failures = row.call == Call::Count ? 0u : 1u;
    EXPECT_EQ(calls.failed, failures);
    EXPECT_EQ(paired.failed, failures);
    EXPECT_EQ(paired.asked, calls.asked);
    EXPECT_EQ(paired.objects, calls.objects);
    EXPECT_EQ(paired.described, calls.described);
    EXPECT_EQ(paired.bytes, calls.bytes) << describe(paired.bytes) << "\n" << describe(calls.bytes);
  }
}

}  // namespace
}  // namespace zepgditest
