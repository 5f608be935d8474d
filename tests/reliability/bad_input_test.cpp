// The caller's own bad input: texts without terminators up to the end of
// the record and file names that cannot be written.  (Every field at its
// bounds is the intake table's, a position that is no number of pixels the
// delivery contract's; both run in the Windows suite too.)  Each gives its code
// and nothing else happens: the picture record stays as it was and no file
// appears.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "reliability_support.h"

namespace zeptest {
namespace {

// Memory whose last usable byte is followed by a page that cannot be read
// or written: a record placed at its end faults on any access beyond it.
class GuardedBlock {
 public:
  explicit GuardedBlock(size_t bytes) : bytes_(bytes) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_ = (bytes + page_ - 1) / page_ * page_ + page_;
    void* at = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return;
    base_ = static_cast<uint8_t*>(at);
    mprotect(base_ + size_ - page_, page_, PROT_NONE);
  }
  ~GuardedBlock() {
    if (base_ != nullptr) munmap(base_, size_);
  }
  GuardedBlock(const GuardedBlock&) = delete;
  GuardedBlock& operator=(const GuardedBlock&) = delete;
  void* at() const { return base_ == nullptr ? nullptr : base_ + size_ - page_ - bytes_; }

 private:
  size_t bytes_, page_ = 0, size_ = 0;
  uint8_t* base_ = nullptr;
};

// The string of every EXTTEXTOUT record of a metafile.
std::vector<std::string> texts(const std::vector<uint8_t>& b) {
  std::vector<std::string> out;
  size_t at = 18;
  while (at + 6 <= b.size()) {
    const uint32_t words = zepcheck::word32(b.data(), at);
    if (words < 3 || at + words * 2 > b.size()) break;
    if (zepcheck::word16(b.data(), at + 4) == 0x0A32) {
      const size_t count = zepcheck::word16(b.data(), at + 10);
      const bool rect = (zepcheck::word16(b.data(), at + 12) & 0x0006) != 0;
      const size_t from = at + 14 + (rect ? 8 : 0);
      if (from + count <= at + words * 2)
        out.emplace_back(b.begin() + from, b.begin() + from + count);
    }
    at += static_cast<size_t>(words) * 2;
  }
  return out;
}

TEST(UnterminatedTexts, ReadUpToTheirLengthsOnly) {
  GuardedBlock recordMemory(sizeof(BARCODEPARAMS));
  GuardedBlock pictureMemory(sizeof(METAFILEPICT));
  ASSERT_NE(recordMemory.at(), nullptr);
  ASSERT_NE(pictureMemory.at(), nullptr);
  auto* p = static_cast<BARCODEPARAMS*>(recordMemory.at());
  auto* m = static_cast<METAFILEPICT*>(pictureMemory.at());

  // Every text field full, no NUL anywhere in it; the record's last bytes
  // (hDC, fLeft, fTop) are not zero either.
  *p = validParams();
  const std::string message = "A" + std::string(98, '7') + "B";
  std::memcpy(p->achMsg, message.data(), 100);
  p->lMsgLen = 100;
  p->lNarrow = 25;  // 100 characters at 0.25 mm fit within 32764
  std::memset(p->achCaption, 'c', sizeof p->achCaption);
  p->lCaptionLen = 100;
  std::memset(p->achFont, 'F', sizeof p->achFont);
  std::memset(p->achFile, 'n', sizeof p->achFile);
  p->hDC = 0x01010101u;
  p->fLeft = 1.0f;
  p->fTop = 1.0f;

  *m = sentinelPicture();
  ASSERT_EQ(ZEPCODABAR(p, m), CBE_OK);
  ASSERT_NE(m->hMF, 0u);
  const std::vector<uint8_t> bytes = metafileBytes(m->hMF);
  DeleteMetaFile(m->hMF);
  EXPECT_TRUE(zepcheck::checkWmf(bytes).ok);
  const std::vector<std::string> strings = texts(bytes);
  ASSERT_EQ(strings.size(), 101u) << "100 interpretation characters and the caption";
  EXPECT_EQ(strings.back(), std::string(100, 'c')) << "the caption: its 100 bytes, no more";

  // The same record to a file: achFile holds no NUL within its 260 bytes.
  p->lOutput = CBO_FILE;
  *m = sentinelPicture();
  EXPECT_EQ(ZEPCODABAR(p, m), CBE_FILENAME);
  EXPECT_TRUE(samePicture(*m, sentinelPicture()));
}

// The bounds of every checked field, with a file target, are the intake
// table's (tests/core/entry_test.cpp), run in both builds.

// Positions that are no number of pixels are the delivery contract's
// (tests/contract), run in both builds.

class BadFileName : public ::testing::Test {
 protected:
  void SetUp() override { live_ = ZepCountLiveObjects(ZEP_OBJ_ANY); }
  void TearDown() override { EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_ANY), live_); }
  int draw(const std::string& name, METAFILEPICT& m) {
    BARCODEPARAMS p = validParams();
    p.lOutput = CBO_FILE;
    p.lFlags = CBF_PLACEABLE;
    setFileName(p, name);
    m = sentinelPicture();
    return ZEPCODABAR(&p, &m);
  }
  TempDir dir_;
  UINT live_ = 0;
};

TEST_F(BadFileName, AFolder) {
  const std::string folder = dir_.file("folder");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  { std::ofstream(folder + "/inside.txt") << "kept"; }
  METAFILEPICT m;
  // The folder has a short form, so only the recording fails.
  EXPECT_EQ(draw(folder, m), CBE_NORECORDING);
  EXPECT_TRUE(samePicture(m, sentinelPicture()));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(readFile(folder + "/inside.txt"), std::vector<uint8_t>({'k', 'e', 'p', 't'}));
}

TEST_F(BadFileName, AFifo) {
  const std::string fifo = dir_.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  METAFILEPICT m;
  // Returns at once (no reader ever opens the FIFO) and leaves it a FIFO.
  const int code = draw(fifo, m);
  EXPECT_TRUE(code == CBE_FILENAME || code == CBE_NORECORDING) << code;
  EXPECT_TRUE(samePicture(m, sentinelPicture()));
  EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

TEST_F(BadFileName, UnderARegularFile) {
  const std::string plain = dir_.file("plain");
  { std::ofstream(plain) << "kept"; }
  METAFILEPICT m;
  EXPECT_EQ(draw(plain + "/x.wmf", m), CBE_FILENAME);
  EXPECT_TRUE(samePicture(m, sentinelPicture()));
  EXPECT_EQ(readFile(plain), std::vector<uint8_t>({'k', 'e', 'p', 't'}));
}

TEST_F(BadFileName, InAReadOnlyFolder) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const std::string folder = dir_.file("locked");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  std::filesystem::permissions(
      folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  METAFILEPICT m;
  EXPECT_EQ(draw(folder + "/x.wmf", m), CBE_FILENAME) << "not created, so no short form";
  EXPECT_TRUE(samePicture(m, sentinelPicture()));
  EXPECT_FALSE(std::filesystem::exists(folder + "/x.wmf"));
}

TEST_F(BadFileName, AReadOnlyFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only files";
  const std::string name = dir_.file("locked.wmf");
  { std::ofstream(name) << "kept"; }
  std::filesystem::permissions(name, std::filesystem::perms::owner_read);
  METAFILEPICT m;
  // It exists, so it has a short form; the recording cannot write it.
  EXPECT_EQ(draw(name, m), CBE_NORECORDING);
  EXPECT_TRUE(samePicture(m, sentinelPicture()));
  EXPECT_EQ(readFile(name), std::vector<uint8_t>({'k', 'e', 'p', 't'}));
}

}  // namespace
}  // namespace zeptest
