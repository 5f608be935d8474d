// The clipboard, global memory and the file calls.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform_test.h"
#include "support/temp_dir.h"

namespace zepgditest {
namespace {

// Runs f on another thread, standing for another program.
template <typename F>
auto elsewhere(F f) {
  // The result is default-constructed first, so f must return a default-constructible type. The
  // lambda captures f and result by reference, which holds up because join() ends the thread
  // before this frame returns, and it also makes the thread's write visible here.
  decltype(f()) result{};
  std::thread other([&] { result = f(); });
  other.join();
  return result;
}

// A CF_METAFILEPICT block holding a fresh metafile.
HGLOBAL pictureBlock() {
  // With no records drawn, this metafile is just its 18-byte header and the 6-byte EOF record, the
  // 24 bytes that the reading test checks for.
  HMETAFILE mf = CloseMetaFile(CreateMetaFileA(nullptr));
  // The four words below fill 16 of the 32 bytes, and GHND zeroes the rest.
  HGLOBAL block = GlobalAlloc(GHND, 32);
  auto* words = static_cast<int32_t*>(GlobalLock(block));
  words[0] = MM_ANISOTROPIC;
  words[1] = 3000;
  words[2] = 1200;
  // The metafile travels as a plain handle value in the fourth word, so whoever owns the block
  // must also release the metafile. A caller that frees only the block leaves the metafile alive,
  // and the fixture's teardown then fails.
  words[3] = static_cast<int32_t>(mf);
  GlobalUnlock(block);
  return block;
}

// The base fixture resets the clipboard around each test, so what a test leaves on it is released
// before the final count of live objects.
class Clipboard : public PlatformTest {};

TEST_F(Clipboard, OneThreadHoldsItAtATime) {
  ASSERT_TRUE(OpenClipboard(0));
  // Opening again does not nest: the single CloseClipboard below ends the hold, and the next one
  // fails.
  EXPECT_TRUE(OpenClipboard(0)) << "the holder may open it again";
  EXPECT_FALSE(elsewhere([] { return OpenClipboard(0); })) << "held here";
  EXPECT_FALSE(elsewhere([] { return CloseClipboard(); })) << "not theirs to close";
  EXPECT_FALSE(elsewhere([] { return EmptyClipboard(); }));
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard()) << "already closed";
  // Open and close run in one lambda because the hold belongs to a thread and each call of
  // elsewhere starts a new one.
  EXPECT_TRUE(elsewhere([] { return OpenClipboard(0) && CloseClipboard(); }));
}

TEST_F(Clipboard, CallsNeedItOpen) {
  HGLOBAL block = GlobalAlloc(GHND, 32);
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_EQ(SetClipboardData(CF_METAFILEPICT, block), 0u);
  EXPECT_EQ(GetClipboardData(CF_METAFILEPICT), 0u);
  // GlobalFree returns 0 on success, which shows that the refused SetClipboardData did not take
  // ownership. The test must free the block itself.
  EXPECT_EQ(GlobalFree(block), 0u) << "the block stayed the caller's";
}

// SetClipboardData takes the block; EmptyClipboard releases it and the
// metafile it names.
TEST_F(Clipboard, OwnsWhatItIsGiven) {
  HGLOBAL block = pictureBlock();
  ASSERT_TRUE(OpenClipboard(0));
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(SetClipboardData(CF_METAFILEPICT, block), block);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT)) << "no need to open it";
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));

  // This thread has closed the clipboard by now; otherwise the OpenClipboard on the other thread
  // would fail and the lambda would return false.
  const bool readable = elsewhere([&] {
    if (!OpenClipboard(0)) return false;
    // The clipboard hands out the very handle it was given and still owns it, so the reader locks
    // and unlocks the block but does not free it.
    const HANDLE data = GetClipboardData(CF_METAFILEPICT);
    const auto* words = static_cast<const int32_t*>(GlobalLock(data));
    // The null check comes before the words are read, and all reads happen before GlobalUnlock. A
    // null buffer makes GetMetaFileBitsEx return just the size.
    const bool ok = data == block && words != nullptr && words[1] == 3000 &&
                    GetMetaFileBitsEx(static_cast<HMETAFILE>(words[3]), 0, nullptr) == 24;
    GlobalUnlock(data);
    CloseClipboard();
    return ok;
  });
  EXPECT_TRUE(readable) << "another thread reads the picture";
  // Reading changed no ownership: one block and one metafile are alive, both held by the
  // clipboard.
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_GLOBAL), 1u);
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_METAFILE), 1u);

  ASSERT_TRUE(OpenClipboard(0));
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_GLOBAL), 0u) << "the block released";
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_METAFILE), 0u) << "and the metafile inside it";
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_METAFILEPICT));
  CloseClipboard();
}

TEST_F(Clipboard, NewDataOfAFormatReplacesTheOld) {
  HGLOBAL first = pictureBlock(), second = pictureBlock();
  ASSERT_TRUE(OpenClipboard(0));
  SetClipboardData(CF_METAFILEPICT, first);
  SetClipboardData(CF_METAFILEPICT, second);
  EXPECT_EQ(GetClipboardData(CF_METAFILEPICT), second);
  // A size of 0 stands for a handle that is no longer valid, since the block was allocated with 32
  // bytes.
  EXPECT_EQ(GlobalSize(first), 0u) << "the first block released";
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_METAFILE), 1u) << "with its metafile";
  CloseClipboard();
  // The second block is still on the clipboard here, so this call has a block and a metafile to
  // release.
  ZepClipboardReset();
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_ANY), 0u) << "the reset releases the rest";
  EXPECT_TRUE(OpenClipboard(0)) << "and leaves it closed";
  CloseClipboard();
}

class GlobalMemory : public PlatformTest {};

TEST_F(GlobalMemory, MovableZeroFilledBlocksWithLockCounts) {
  HGLOBAL h = GlobalAlloc(GHND, 100);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(GlobalSize(h), 100u);
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << "zero-filled at " << i;
  std::memset(p, 0x5A, 100);
  EXPECT_EQ(GlobalLock(h), p) << "locked twice";
  // The return value tells whether locks remain: two locks go to one (TRUE), then to zero (FALSE).
  // A further unlock at zero is also FALSE and must not drive the count negative, or the next lock
  // would be off by one.
  EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
  EXPECT_FALSE(GlobalUnlock(h)) << "now unlocked";
  EXPECT_FALSE(GlobalUnlock(h)) << "not locked at all";
  // The block is movable, so once its lock count has reached zero the test takes a new pointer
  // instead of using p again.
  EXPECT_EQ(static_cast<uint8_t*>(GlobalLock(h))[99], 0x5A) << "the contents stay";
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), 0u);
  // GlobalFree reports failure by returning its argument, the reverse of the usual nonzero for
  // success. Freeing 0 therefore gives 0 either way.
  EXPECT_EQ(GlobalFree(h), h) << "freed twice: the handle comes back";
  EXPECT_EQ(GlobalFree(0), 0u);

  // A block of no bytes still has a handle of its own and must be freed like any other.
  HGLOBAL empty = GlobalAlloc(GMEM_FIXED, 0);
  ASSERT_NE(empty, 0u);
  EXPECT_EQ(GlobalLock(empty), nullptr) << "no bytes to lock";
  EXPECT_EQ(GlobalSize(empty), 0u);
  GlobalFree(empty);
  EXPECT_EQ(GlobalAlloc(GHND, 0x80000000u), 0u) << "beyond what 32-bit Windows gives";
}

// ---- Files ----------------------------------------------------------------

HANDLE open(const std::string& name, DWORD access, DWORD disposition, DWORD share = 0) {
  // A share of 0, the default, asks for exclusive use, so a test that wants two handles on one
  // file at once has to pass FILE_SHARE_READ to both opens.
  return CreateFileA(name.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, 0);
}

// Tests call this while a handle or a disk recording holds the file exclusively, so it must read
// without going through CreateFileA, which would refuse.
std::string contents(const std::string& name) {
  const Bytes b = zeptest::readFile(name);
  return std::string(b.begin(), b.end());
}

void put(const std::string& name, const std::string& text) {
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the caller opens it. Existing content is replaced.
  std::ofstream(name, std::ios::binary) << text;
}

class Files : public PlatformTest {
 protected:
  // Each test runs on its own fixture object and so has its own directory member.
  zeptest::TempDir dir_;
};

TEST_F(Files, ReadAndWriteReportTheirCounts) {
  const std::string name = dir_.file("f.bin");
  HANDLE w = open(name, GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  // The starting value is neither 5 nor 0, so the checks show that the calls really store a count,
  // also when they fail.
  DWORD done = 99;
  EXPECT_TRUE(WriteFile(w, "hello", 5, &done, nullptr));
  EXPECT_EQ(done, 5u);
  char buffer[16] = {};
  EXPECT_FALSE(ReadFile(w, buffer, 5, &done, nullptr)) << "opened for writing only";
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(CloseHandle(w));
  EXPECT_FALSE(CloseHandle(w)) << "closed twice";

  HANDLE r = open(name, GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(r, &high), 5u);
  EXPECT_EQ(high, 0u);
  // The file position moves with each read: 16 bytes are asked for and 5 come back, then the next
  // read starts at the end and gets 0.
  EXPECT_TRUE(ReadFile(r, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(done, 5u) << "fewer bytes than asked at the end";
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_TRUE(ReadFile(r, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(done, 0u) << "at the end: TRUE with nothing read";
  EXPECT_FALSE(WriteFile(r, "x", 1, &done, nullptr)) << "opened for reading only";
  CloseHandle(r);
}

TEST_F(Files, Dispositions) {
  const std::string existing = dir_.file("old.txt"), missing = dir_.file("new.txt");
  // An empty contentAfter means the file exists with no bytes, while nullptr means it must not
  // exist. The name member refers to the two strings above, which outlive the table.
  const struct {
    const char* why;
    const std::string& name;
    DWORD access, disposition;
    bool opens;
    const char* contentAfter;  // nullptr: the file does not exist
  } cases[] = {
      {"OPEN_EXISTING keeps the content", existing, GENERIC_READ, OPEN_EXISTING, true, "old"},
      {"OPEN_EXISTING of a missing file", missing, GENERIC_READ, OPEN_EXISTING, false, nullptr},
      {"CREATE_ALWAYS empties", existing, GENERIC_WRITE, CREATE_ALWAYS, true, ""},
      {"CREATE_ALWAYS creates", missing, GENERIC_WRITE, CREATE_ALWAYS, true, ""},
      {"CREATE_NEW refuses an existing file", existing, GENERIC_WRITE, CREATE_NEW, false, "old"},
      {"OPEN_ALWAYS keeps", existing, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, true, "old"},
      {"TRUNCATE_EXISTING empties", existing, GENERIC_WRITE, TRUNCATE_EXISTING, true, ""},
      {"an unknown disposition", existing, GENERIC_READ, 77, false, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Both paths are put back before each row, so no row depends on what an earlier one created or
    // emptied.
    put(existing, "old");
    std::remove(missing.c_str());
    HANDLE h = open(c.name, c.access, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    // An open left behind would hold the file exclusively and make the following rows on the same
    // path fail.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    struct stat st;
    const bool exists = ::stat(c.name.c_str(), &st) == 0;
    EXPECT_EQ(exists, c.contentAfter != nullptr);
    // Comparing a string with a null pointer is undefined, hence the second condition; a mismatch
    // in existence has already been reported above.
    if (exists && c.contentAfter != nullptr) {
      EXPECT_EQ(contents(c.name), c.contentAfter);
    }
  }
  EXPECT_EQ(open(dir_.path().string(), GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE)
      << "a folder is not a file";
  // CREATE_ALWAYS creates the file but not the folders leading to it.
  EXPECT_EQ(open(dir_.file("no/such/file"), GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
}

// No sharing: while a file is open, a second open of it fails and leaves
// it as it is, whoever holds it in this process.
TEST_F(Files, NoSharingExcludesEveryOtherOpen) {
  const std::string name = dir_.file("held.txt");
  put(name, "keep me");
  HANDLE held = open(name, GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS would empty the file, so the refusal has to come before any truncation; the
  // content check below depends on that order.
  EXPECT_EQ(open(name, GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(open(name, GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  // Offering to share is not enough: the handle already open was opened with share 0, and both
  // sides must agree.
  EXPECT_EQ(open(name, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateMetaFileA(name.c_str()), 0u) << "nor a disk recording";
  // Unlike the clipboard, where the holding thread may open again, a file's hold applies to the
  // holding thread and to others alike.
  EXPECT_EQ(elsewhere([&] { return open(name, GENERIC_WRITE, CREATE_ALWAYS); }),
            INVALID_HANDLE_VALUE)
      << "nor another thread";
  EXPECT_EQ(contents(name), "keep me") << "not truncated";
  CloseHandle(held);
  HANDLE again = open(name, GENERIC_WRITE, CREATE_ALWAYS);
  EXPECT_NE(again, INVALID_HANDLE_VALUE) << "free once closed";
  CloseHandle(again);

  // Shared opens admit each other, but not an exclusive one.
  HANDLE a = open(name, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
  HANDLE b = open(name, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
  EXPECT_NE(a, INVALID_HANDLE_VALUE);
  EXPECT_NE(b, INVALID_HANDLE_VALUE);
  // Here the new open is the one that refuses to share, so it fails although both existing handles
  // would admit a reader.
  EXPECT_EQ(open(name, GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  CloseHandle(a);
  CloseHandle(b);
}

// A disk recording creates its file at once, holds it alone and writes it
// whole when it closes.
TEST_F(Files, DiskRecordingHoldsItsFile) {
  const std::string name = dir_.file("rec.wmf");
  put(name, "previous content");
  HDC dc = CreateMetaFileA(name.c_str());
  ASSERT_NE(dc, 0u);
  EXPECT_EQ(contents(name), "") << "emptied at once";
  Rectangle(dc, 0, 0, 5, 5);
  EXPECT_EQ(open(name, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
  // The rectangle recorded above is still only in memory at this point.
  EXPECT_EQ(contents(name), "") << "nothing written before the close";
  HMETAFILE mf = CloseMetaFile(dc);
  ASSERT_NE(mf, 0u);
  EXPECT_EQ(zeptest::readFile(name), metafileBytes(mf));
  // The metafile is still alive here, so it is closing the recording that frees the file, not
  // deleting the metafile.
  HANDLE h = open(name, GENERIC_READ, OPEN_EXISTING);
  EXPECT_NE(h, INVALID_HANDLE_VALUE) << "released by the close";
  CloseHandle(h);
  DeleteMetaFile(mf);

  EXPECT_EQ(CreateMetaFileA(dir_.file("missing/folder.wmf").c_str()), 0u);
  EXPECT_EQ(CreateMetaFileA(dir_.path().string().c_str()), 0u) << "a folder";
}

// A FIFO without a reader would block an open for writing, and one without
// a writer a read: every call that opens a file refuses anything but a
// regular file at once, and leaves it as it was.  (A regression hangs here.)
TEST_F(Files, NonRegularFilesFailAtOnce) {
  const std::string fifo = dir_.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    DWORD access;
    DWORD disposition;
    const char* why;
  } cases[] = {
      {GENERIC_WRITE, CREATE_ALWAYS, "write, created or emptied"},
      {GENERIC_WRITE, OPEN_EXISTING, "write, existing"},
      {GENERIC_READ, OPEN_EXISTING, "read, existing"},
      {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, "read and write, opened or created"},
      {GENERIC_READ, TRUNCATE_EXISTING, "read, emptied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // These opens run on the test's own thread without a timeout, so an open that waited for the
    // other end of the FIFO would not return.
    EXPECT_EQ(CreateFileA(fifo.c_str(), c.access, 0, nullptr, c.disposition, 0, 0),
              INVALID_HANDLE_VALUE);
  }
  EXPECT_EQ(CreateMetaFileA(fifo.c_str()), 0u) << "a disk recording";
  EXPECT_EQ(GetMetaFileA(fifo.c_str()), 0u) << "a metafile read";
  EXPECT_EQ(GetMetaFileA("/dev/null"), 0u) << "a character device";
  // stat looks at the path without opening it, so it cannot block on the FIFO, and it shows that
  // no creating or emptying disposition replaced it with a regular file.
  struct stat st;
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "still the FIFO";
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_ANY), 0u);
}

TEST_F(Files, ShortPathIsTheNameItself) {
  const std::string name = dir_.file("long name.wmf");
  put(name, "x");
  char buffer[260];
  // The filler leaves no NUL in the buffer, so the string comparison below relies on the call
  // writing its own terminator.
  std::memset(buffer, '#', sizeof buffer);
  const DWORD length = static_cast<DWORD>(name.size());
  EXPECT_EQ(GetShortPathNameA(name.c_str(), buffer, sizeof buffer), length);
  EXPECT_EQ(std::string(buffer), name);
  // On success the result leaves out the NUL, but when the buffer is too small it includes it. For
  // a 20-character name, a 20-byte buffer has no room for the NUL and gives 21, while a large
  // enough one gives 20.
  EXPECT_EQ(GetShortPathNameA(name.c_str(), buffer, length), length + 1)
      << "too small: the size needed, with the NUL";
  EXPECT_EQ(GetShortPathNameA(name.c_str(), nullptr, 0), length + 1);
  EXPECT_EQ(GetShortPathNameA(dir_.path().string().c_str(), buffer, sizeof buffer),
            dir_.path().string().size())
      << "a folder has a short form too";
  EXPECT_EQ(GetShortPathNameA(dir_.file("missing.wmf").c_str(), buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetShortPathNameA(dir_.file("missing/x.wmf").c_str(), buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetShortPathNameA(nullptr, buffer, sizeof buffer), 0u);
  // The folder path from the earlier call is still in the buffer, so the name is copied back
  // before the buffer serves as both input and output.
  std::strcpy(buffer, name.c_str());
  EXPECT_EQ(GetShortPathNameA(buffer, buffer, sizeof buffer), length) << "in place";
  EXPECT_EQ(std::string(buffer), name);
}

}  // namespace
}  // namespace zepgditest
