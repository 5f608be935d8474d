// Races made wide with the test build's race hook: a call on another thread
// is held at a window of the layer while this thread changes the object,
// so that each interleaving that a fault needs happens every run.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform_test.h"
#include "support/temp_dir.h"
#include "zepgdi_faults.h"
#include "zepgdi_recording.h"

namespace {

using zepgdi::RaceHook;
using zepgdi::Window;

// Holds the one thread it watches at each window it reaches until the test
// lets it go on; other threads pass.
class Holdup : public RaceHook {
 public:
  void watch(std::thread::id id) { watched_.store(id); }
  void at(Window window) override {
    if (std::this_thread::get_id() != watched_.load()) return;
    reached_.store(static_cast<int>(window) + 1);
    while (released_.load() <= static_cast<int>(window)) std::this_thread::yield();
  }
  // Waits until the watched thread is held at the window; false when it
  // never gets there (it finished without reaching it).
  bool waitFor(Window window, const std::atomic<bool>& finished) {
    while (reached_.load() != static_cast<int>(window) + 1) {
      if (finished.load()) return false;
      std::this_thread::yield();
    }
    return true;
  }
  void release(Window window) { released_.store(static_cast<int>(window) + 1); }
  void releaseAll() { released_.store(100); }

 private:
  std::atomic<std::thread::id> watched_{};
  std::atomic<int> reached_{0};
  std::atomic<int> released_{0};
};

class ScopedRaceHook {
 public:
  explicit ScopedRaceHook(RaceHook& hook) { zepgdi::installRaceHook(&hook); }
  ~ScopedRaceHook() { zepgdi::installRaceHook(nullptr); }
};

using zepgditest::closeAndRead;

// A call run on a thread of its own and held at each window it reaches
// until this thread lets it go on; the end of the value lets it finish.
class StaleCall {
 public:
  template <typename Call>
  explicit StaleCall(Call call) : scope_(hook_) {
    thread_ = std::thread([this, call] {
      while (!go_.load()) std::this_thread::yield();
      call();
      finished_.store(true);
    });
    hook_.watch(thread_.get_id());
    go_.store(true);
  }
  ~StaleCall() {
    hook_.releaseAll();
    thread_.join();
  }
  StaleCall(const StaleCall&) = delete;
  StaleCall& operator=(const StaleCall&) = delete;

  // Whether the call is held at the window (false: it finished first).
  bool heldAt(Window window) { return hook_.waitFor(window, finished_); }
  void release(Window window) { hook_.release(window); }

 private:
  Holdup hook_;
  ScopedRaceHook scope_;
  std::atomic<bool> go_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

// Runs call held at each window in turn: after its lookup, while this
// thread deletes old; between its checks, if it gets there, while this
// thread makes a new pen in old's place.  The new pen.
template <typename Call>
HPEN raceWithReuse(HPEN old, Call call) {
  StaleCall stale(call);
  EXPECT_TRUE(stale.heldAt(Window::AfterLookup)) << "the call found nothing";
  EXPECT_TRUE(DeleteObject(old));
  stale.release(Window::AfterLookup);
  const bool between = stale.heldAt(Window::BetweenChecks);
  const HPEN fresh = CreatePen(PS_SOLID, 7, 0);
  if (between) stale.release(Window::BetweenChecks);
  return fresh;
}

// Whether two handles name the same entry of the table (they differ in
// their generation only), so that a race on them is the one meant.
bool sameEntry(HGDIOBJ a, HGDIOBJ b) { return ((a ^ b) & 0x00FFFFF0u) == 0; }

class Races : public zepgditest::PlatformTest {};

// A call still holding a deleted pen's handle, held after finding the pen
// and again between the checks of deleted and of the handle, while the
// pen's object is made anew under the next handle: the check reads deleted
// first, so the old handle never deletes the new pen.  Read the other way
// round, the old handle would still match and the revived pen read as
// undeleted.
TEST_F(Races, DeletedThenHandle) {
  const HPEN old = CreatePen(PS_SOLID, 1, 0);
  ASSERT_NE(old, 0u);
  BOOL staleDeleted = TRUE;
  const HPEN fresh = raceWithReuse(old, [&] { staleDeleted = DeleteObject(old); });
  ASSERT_NE(fresh, 0u);
  EXPECT_FALSE(staleDeleted) << "the old handle deleted a pen";
  LOGPEN lp;
  EXPECT_EQ(GetObjectA(fresh, sizeof lp, &lp), static_cast<int>(sizeof lp))
      << "the new pen is alive";
  EXPECT_EQ(lp.lopnWidth.x, 7);
  EXPECT_TRUE(DeleteObject(fresh));
}

// The same for a selection (held after finding the recording, then between
// the pen's checks): a stale handle is never selected, whatever took its
// object's place.
TEST_F(Races, StaleSelectionRefused) {
  HDC dc = CreateMetaFileA(nullptr);
  const HPEN old = CreatePen(PS_SOLID, 1, 0);
  ASSERT_TRUE(dc != 0 && old != 0);
  HGDIOBJ staleSelected = 0;
  const HPEN fresh = raceWithReuse(old, [&] { staleSelected = SelectObject(dc, old); });
  EXPECT_EQ(staleSelected, 0u) << "the old handle selected the new pen";
  const zeptest::Wmf w = zeptest::readWmf(closeAndRead(dc));
  ASSERT_TRUE(w.valid);
  EXPECT_EQ(w.all(zeptest::kCreatePen).size(), 0u) << w.listing();
  EXPECT_TRUE(DeleteObject(fresh));
}

// A second GlobalFree of a block, held after finding it while the block is
// freed and its entry given to a new block: the check of the handle and the
// freeing are one step under the block's lock, so the old handle frees
// nothing.  Checked and freed apart, the old handle freed the new block.
TEST_F(Races, AStaleFreeNeverFreesTheNextBlock) {
  const HGLOBAL old = GlobalAlloc(GMEM_MOVEABLE, 16);
  ASSERT_NE(old, 0u);
  HGLOBAL staleResult = 0;
  HGLOBAL fresh = 0;
  {
    StaleCall stale([&] { staleResult = GlobalFree(old); });
    ASSERT_TRUE(stale.heldAt(Window::AfterLookup)) << "the call found nothing";
    EXPECT_EQ(GlobalFree(old), 0u);
    fresh = GlobalAlloc(GMEM_MOVEABLE, 32);
  }
  ASSERT_NE(fresh, 0u);
  EXPECT_TRUE(sameEntry(old, fresh)) << "the new block took another entry: no race was run";
  EXPECT_EQ(staleResult, old) << "the stale free reported success";
  EXPECT_EQ(GlobalSize(fresh), 32u) << "the stale handle freed the new block";
  EXPECT_NE(GlobalLock(fresh), nullptr);
  GlobalUnlock(fresh);
  EXPECT_EQ(GlobalFree(fresh), 0u);
}

// The same for CloseHandle: a stale close held after finding the file,
// while the file is closed and a new one opened in its entry, closes
// nothing, and the new file's descriptor stays its own.
TEST_F(Races, AStaleCloseNeverClosesTheNextFile) {
  zeptest::TempDir dir;
  const std::string name = dir.file("next.bin");
  const auto open = [&] {
    return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, 0);
  };
  const HANDLE old = open();
  ASSERT_NE(old, INVALID_HANDLE_VALUE);
  BOOL staleClosed = TRUE;
  HANDLE fresh = INVALID_HANDLE_VALUE;
  {
    StaleCall stale([&] { staleClosed = CloseHandle(old); });
    ASSERT_TRUE(stale.heldAt(Window::AfterLookup)) << "the call found nothing";
    EXPECT_TRUE(CloseHandle(old));
    fresh = open();
  }
  ASSERT_NE(fresh, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(sameEntry(old, fresh)) << "the new file took another entry: no race was run";
  EXPECT_FALSE(staleClosed) << "the stale close reported success";
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(fresh, "abc", 3, &written, nullptr)) << "the stale handle closed it";
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(GetFileSize(fresh, nullptr), 3u);
  EXPECT_TRUE(CloseHandle(fresh));
}

// A private recording of the window's extent (x, 1), closed.
HMETAFILE recordPrivately(int x) {
  ZepRecording* r = ZepRecOpen(nullptr);
  EXPECT_NE(r, nullptr);
  ZepRecSetWindowExt(r, x, 1);
  return ZepRecClose(r);
}

// The bytes the handle calls record for the same.
zepgditest::Bytes recordByHandle(int x) {
  HDC dc = CreateMetaFileA(nullptr);
  SetWindowExtEx(dc, x, 1, nullptr);
  return closeAndRead(dc);
}

// A private recording's metafile deleted, held once its entry is renewed
// for the recording's next opening, while a second metafile of the same
// recording is deleted and kept there first: the first goes back to the
// table instead.  Neither is left counted as live; the next opening takes
// the second's entry, and the one after it the first's, given back.
TEST_F(Races, TwoMetafilesOfOneRecordingDeletedAtOnce) {
  const HMETAFILE first = recordPrivately(1);
  const HMETAFILE second = recordPrivately(2);
  ASSERT_TRUE(first != 0 && second != 0);
  BOOL firstDeleted = FALSE;
  {
    StaleCall late([&] { firstDeleted = DeleteMetaFile(first); });
    ASSERT_TRUE(late.heldAt(Window::AfterLookup)) << "the deletion found nothing";
    late.release(Window::BetweenChecks);  // and every window before it
    ASSERT_TRUE(late.heldAt(Window::BeforeSpare)) << "the first was not kept for the recording";
    EXPECT_TRUE(DeleteMetaFile(second));
  }
  EXPECT_TRUE(firstDeleted);
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_METAFILE), 0u);
  const HMETAFILE next = recordPrivately(3);
  const HMETAFILE after = recordPrivately(4);
  ASSERT_TRUE(next != 0 && after != 0);
  EXPECT_TRUE(sameEntry(next, second)) << "the second was not kept for the next opening";
  EXPECT_TRUE(sameEntry(after, first)) << "the first's entry did not go back to the table";
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_METAFILE), 2u);
  EXPECT_EQ(zeptest::metafileBytes(next), recordByHandle(3));
  EXPECT_EQ(zeptest::metafileBytes(after), recordByHandle(4));
  EXPECT_TRUE(DeleteMetaFile(next));
  EXPECT_TRUE(DeleteMetaFile(after));
}

// A call still holding a deleted private metafile's handle, held after
// finding the metafile while this thread deletes it and records again: the
// recording takes that same metafile, kept for it, under its entry's next
// handle, and the stale call neither reads nor deletes it.
TEST_F(Races, AStaleHandleNeverReachesTheNextPrivateMetafile) {
  const struct {
    const char* call;
    UINT (*stale)(HMETAFILE);
  } cases[] = {
      {"GetMetaFileBitsEx", [](HMETAFILE mf) { return GetMetaFileBitsEx(mf, 0, nullptr); }},
      {"DeleteMetaFile", [](HMETAFILE mf) { return static_cast<UINT>(DeleteMetaFile(mf)); }},
  };
  const zepgditest::Bytes expected = recordByHandle(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    const HMETAFILE old = recordPrivately(1);
    ASSERT_NE(old, 0u);
    UINT staleResult = 1;
    HMETAFILE fresh = 0;
    {
      StaleCall stale([&] { staleResult = c.stale(old); });
      ASSERT_TRUE(stale.heldAt(Window::AfterLookup)) << "the call found nothing";
      EXPECT_TRUE(DeleteMetaFile(old));
      fresh = recordPrivately(2);
    }
    ASSERT_NE(fresh, 0u);
    EXPECT_TRUE(sameEntry(old, fresh)) << "the metafile was not kept for the next opening";
    EXPECT_EQ(staleResult, 0u) << "the stale handle reached the new metafile";
    EXPECT_EQ(zeptest::metafileBytes(fresh), expected);
    EXPECT_TRUE(DeleteMetaFile(fresh));
  }
}

}  // namespace
