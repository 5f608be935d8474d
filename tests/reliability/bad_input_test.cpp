// The caller's own bad input: texts without terminators up to the end of
// the record, every field at its boundaries, positions that are no number
// of pixels, and file names that cannot be written.  Each gives its code
// and nothing else happens: the picture record stays as it was and no file
// appears.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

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

// Boundaries of every checked field, each row with a file target in a
// scratch folder unless it names its own.
struct Boundary {
  const char* why;
  void (*spoil)(BARCODEPARAMS&);
  int code;
};

const std::string kLongMessage = "A" + std::string(98, '0') + "B";

void longMessage(BARCODEPARAMS& p, int32_t length) {
  std::memcpy(p.achMsg, kLongMessage.data(), 100);
  p.lMsgLen = length;
  p.lNarrow = 25;
}

const Boundary kBoundaries[] = {
    {"lMsgLen 0", [](BARCODEPARAMS& p) { longMessage(p, 0); }, CBE_MSGLEN},
    {"lMsgLen 1: the message A", [](BARCODEPARAMS& p) { longMessage(p, 1); }, CBE_OK},
    {"lMsgLen 2: A0 has no stop character", [](BARCODEPARAMS& p) { longMessage(p, 2); },
     CBE_BADMESSAGE},
    {"lMsgLen 100", [](BARCODEPARAMS& p) { longMessage(p, 100); }, CBE_OK},
    {"lMsgLen 101", [](BARCODEPARAMS& p) { longMessage(p, 101); }, CBE_MSGLEN},
    {"lMsgLen -1", [](BARCODEPARAMS& p) { longMessage(p, -1); }, CBE_MSGLEN},
    {"lMsgLen 65536: low 16 bits 0", [](BARCODEPARAMS& p) { longMessage(p, 65536); }, CBE_MSGLEN},
    {"lMsgLen 65537: low 16 bits 1", [](BARCODEPARAMS& p) { longMessage(p, 65537); }, CBE_OK},
    {"lMsgLen 65636: low 16 bits 100", [](BARCODEPARAMS& p) { longMessage(p, 65636); }, CBE_OK},
    {"lMsgLen 65535: low 16 bits -1", [](BARCODEPARAMS& p) { longMessage(p, 65535); }, CBE_MSGLEN},
    {"lMsgLen INT_MIN: low 16 bits 0", [](BARCODEPARAMS& p) { longMessage(p, INT_MIN); },
     CBE_MSGLEN},
    {"lCaptionLen -1", [](BARCODEPARAMS& p) { p.lCaptionLen = -1; }, CBE_CAPTIONLEN},
    {"lCaptionLen 0", [](BARCODEPARAMS& p) { p.lCaptionLen = 0; }, CBE_OK},
    {"lCaptionLen 100", [](BARCODEPARAMS& p) { p.lCaptionLen = 100; }, CBE_OK},
    {"lCaptionLen 101", [](BARCODEPARAMS& p) { p.lCaptionLen = 101; }, CBE_CAPTIONLEN},
    {"lCaptionLen 65537: all 32 bits count", [](BARCODEPARAMS& p) { p.lCaptionLen = 65537; },
     CBE_CAPTIONLEN},
    {"lCaptionLen INT_MIN", [](BARCODEPARAMS& p) { p.lCaptionLen = INT_MIN; }, CBE_CAPTIONLEN},
    {"lNarrow -1", [](BARCODEPARAMS& p) { p.lNarrow = -1; }, CBE_NARROW},
    {"lNarrow 0: 33", [](BARCODEPARAMS& p) { p.lNarrow = 0; }, CBE_OK},
    {"lNarrow 1", [](BARCODEPARAMS& p) { p.lNarrow = 1; }, CBE_OK},
    {"lNarrow 500", [](BARCODEPARAMS& p) { p.lNarrow = 500; }, CBE_OK},
    {"lNarrow 501", [](BARCODEPARAMS& p) { p.lNarrow = 501; }, CBE_NARROW},
    {"lNarrow 65536: low 16 bits 0, 33", [](BARCODEPARAMS& p) { p.lNarrow = 65536; }, CBE_OK},
    {"lNarrow 66037: low 16 bits 501", [](BARCODEPARAMS& p) { p.lNarrow = 66037; }, CBE_NARROW},
    {"lNarrow -32768", [](BARCODEPARAMS& p) { p.lNarrow = -32768; }, CBE_NARROW},
    {"lRatio 19", [](BARCODEPARAMS& p) { p.lRatio = 19; }, CBE_RATIO},
    {"lRatio 20", [](BARCODEPARAMS& p) { p.lRatio = 20; }, CBE_OK},
    {"lRatio 30", [](BARCODEPARAMS& p) { p.lRatio = 30; }, CBE_OK},
    {"lRatio 31", [](BARCODEPARAMS& p) { p.lRatio = 31; }, CBE_RATIO},
    {"lRatio -25", [](BARCODEPARAMS& p) { p.lRatio = -25; }, CBE_RATIO},
    {"lRatio INT_MAX", [](BARCODEPARAMS& p) { p.lRatio = INT_MAX; }, CBE_RATIO},
    {"lRatio 35 before lReduce 200", [](BARCODEPARAMS& p) { p.lRatio = 35, p.lReduce = 200; },
     CBE_RATIO},
    {"lReduce -100", [](BARCODEPARAMS& p) { p.lReduce = -100; }, CBE_REDUCE},
    {"lReduce -99", [](BARCODEPARAMS& p) { p.lReduce = -99; }, CBE_OK},
    {"lReduce 99", [](BARCODEPARAMS& p) { p.lReduce = 99; }, CBE_OK},
    {"lReduce 100", [](BARCODEPARAMS& p) { p.lReduce = 100; }, CBE_REDUCE},
    {"lReduce 65636: low 16 bits 100", [](BARCODEPARAMS& p) { p.lReduce = 65636; }, CBE_REDUCE},
    {"lReduce 65437: low 16 bits -99", [](BARCODEPARAMS& p) { p.lReduce = 65437; }, CBE_OK},
    {"lHeight 99", [](BARCODEPARAMS& p) { p.lHeight = 99; }, CBE_HEIGHT},
    {"lHeight 100", [](BARCODEPARAMS& p) { p.lHeight = 100; }, CBE_OK},
    {"lHeight 20000", [](BARCODEPARAMS& p) { p.lHeight = 20000; }, CBE_OK},
    {"lHeight 20001", [](BARCODEPARAMS& p) { p.lHeight = 20001; }, CBE_HEIGHT},
    {"lHeight -1", [](BARCODEPARAMS& p) { p.lHeight = -1; }, CBE_HEIGHT},
    {"lHeight 65636: all 32 bits count", [](BARCODEPARAMS& p) { p.lHeight = 65636; }, CBE_HEIGHT},
    {"lPoints 1000 without text", [](BARCODEPARAMS& p) { p.lPoints = 1000, p.lFlags = CBF_NOTEXT; },
     CBE_OK},
    {"lPoints 1001", [](BARCODEPARAMS& p) { p.lPoints = 1001; }, CBE_POINTS},
    {"lPoints -5: 10", [](BARCODEPARAMS& p) { p.lPoints = -5; }, CBE_OK},
    {"lPoints 66537: low 16 bits 1001", [](BARCODEPARAMS& p) { p.lPoints = 66537; }, CBE_POINTS},
    {"lPoints 32768: low 16 bits negative, 10", [](BARCODEPARAMS& p) { p.lPoints = 32768; },
     CBE_OK},
    // Text 35.28 x 400 = 14112 in both bands plus the bar height.
    {"symbol height 32767",
     [](BARCODEPARAMS& p) { p.lPoints = 400, p.lHeight = 4543, p.lCaptionLen = 1; }, CBE_OK},
    {"symbol height 32768",
     [](BARCODEPARAMS& p) { p.lPoints = 400, p.lHeight = 4544, p.lCaptionLen = 1; }, CBE_TOOWIDE},
    // n 169, w 422 (422.5 to even): A and B 2111 each, a digit 1858, one of
    // ":/.+" 2111: 2 x 2111 + 4 x 1858 + 10 x 2111 = 32764.
    {"symbol width 32764",
     [](BARCODEPARAMS& p) {
       std::memcpy(p.achMsg, "A0123::::://///B", 16);
       p.lMsgLen = 16, p.lNarrow = 169;
     },
     CBE_OK},
    // n 171, w 428 (427.5 to even): 2 x 2139 + 14 x 1882 + 2139 = 32765.
    {"symbol width 32765",
     [](BARCODEPARAMS& p) {
       std::memcpy(p.achMsg, "A01234567890123:B", 17);
       p.lMsgLen = 17, p.lNarrow = 171;
     },
     CBE_TOOWIDE},
    {"snap at 71 dpi", [](BARCODEPARAMS& p) { p.lFlags = CBF_DEVICESNAP, p.lDpiX = 71; },
     CBE_RESOLUTION},
    {"snap at 72 dpi", [](BARCODEPARAMS& p) { p.lFlags = CBF_DEVICESNAP, p.lDpiX = 72; }, CBE_OK},
    {"snap at 0 dpi", [](BARCODEPARAMS& p) { p.lFlags = CBF_DEVICESNAP, p.lDpiX = 0; },
     CBE_RESOLUTION},
    {"snap at INT_MIN dpi", [](BARCODEPARAMS& p) { p.lFlags = CBF_DEVICESNAP, p.lDpiX = INT_MIN; },
     CBE_RESOLUTION},
    {"snap at INT_MAX dpi", [](BARCODEPARAMS& p) { p.lFlags = CBF_DEVICESNAP, p.lDpiX = INT_MAX; },
     CBE_OK},
    {"snap turned: lDpiY 71",
     [](BARCODEPARAMS& p) {
       p.lFlags = CBF_DEVICESNAP, p.lOrient = 3, p.lDpiX = 600, p.lDpiY = 71;
     },
     CBE_RESOLUTION},
    {"lOrient INT_MIN", [](BARCODEPARAMS& p) { p.lOrient = INT_MIN; }, CBE_OK},
    {"every flag bit", [](BARCODEPARAMS& p) { p.lFlags = 0xFFFFFFFFu, p.lDpiX = 300; }, CBE_OK},
    {"a NUL inside the message", [](BARCODEPARAMS& p) { p.achMsg[2] = '\0'; }, CBE_BADMESSAGE},
    {"lOutput -1", [](BARCODEPARAMS& p) { p.lOutput = -1; }, CBE_OUTPUT},
    {"lOutput 4 before lMsgLen 0", [](BARCODEPARAMS& p) { p.lOutput = 4, p.lMsgLen = 0; },
     CBE_OUTPUT},
    {"lOutput INT_MIN", [](BARCODEPARAMS& p) { p.lOutput = INT_MIN; }, CBE_OUTPUT},
    {"device target without a device",
     [](BARCODEPARAMS& p) { p.lOutput = CBO_DC, p.hDC = 0, p.lMsgLen = 0; }, CBE_DEVICE},
};

class FieldBoundary : public ::testing::TestWithParam<Boundary> {
 protected:
  void SetUp() override { live_ = ZepCountLiveObjects(ZEP_OBJ_ANY); }
  void TearDown() override { EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_ANY), live_); }
  TempDir dir_;
  UINT live_ = 0;
};

void PrintTo(const Boundary& b, std::ostream* os) { *os << b.why; }

TEST_P(FieldBoundary, GivesItsCodeAndNothingElse) {
  const Boundary& row = GetParam();
  BARCODEPARAMS p = validParams("A1B");
  std::memset(p.achCaption, 'k', sizeof p.achCaption);
  p.lOutput = CBO_FILE;
  const std::string name = dir_.file("out.wmf");
  setFileName(p, name);
  row.spoil(p);
  const BARCODEPARAMS given = p;
  METAFILEPICT m = sentinelPicture();
  EXPECT_EQ(ZEPCODABAR(&p, &m), row.code);
  BARCODEPARAMS expected = given;
  const bool copied = (given.lFlags & CBF_DEVICESNAP) && (given.lOrient & 1) &&
                      row.code != CBE_OUTPUT && row.code != CBE_DEVICE;
  if (copied) expected.lDpiX = given.lDpiY;
  EXPECT_EQ(std::memcmp(&p, &expected, sizeof p), 0) << "the parameter record changed";
  const bool toFile = given.lOutput == CBO_FILE;
  if (row.code == CBE_OK) {
    EXPECT_EQ(m.mm, MM_ANISOTROPIC);
    EXPECT_EQ(m.hMF, 0u);
    ASSERT_TRUE(toFile);
    std::vector<uint8_t> bytes = readFile(name);
    const size_t skip = (given.lFlags & CBF_PLACEABLE) ? 22 : 0;
    ASSERT_GT(bytes.size(), skip);
    const zepcheck::WmfFacts facts = zepcheck::checkWmf(bytes.data() + skip, bytes.size() - skip);
    EXPECT_TRUE(facts.ok) << facts.error;
    EXPECT_EQ(facts.windowExtX, m.xExt);
    EXPECT_EQ(facts.windowExtY, -m.yExt);
  } else {
    EXPECT_TRUE(samePicture(m, sentinelPicture())) << "written by a failing call";
    EXPECT_FALSE(std::filesystem::exists(name)) << "a failing call made a file";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FieldBoundary, ::testing::ValuesIn(kBoundaries),
                         [](const ::testing::TestParamInfo<Boundary>& info) {
                           std::string n;
                           for (const char* c = info.param.why; *c; ++c)
                             n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return std::to_string(info.index) + "_" + n;
                         });

// Positions on the device, at 2 pixels per millimetre: the pixel value
// 2 x 25.4 x inches must be a finite 32-bit number after rounding.
TEST(DevicePosition, NotANumberInfiniteOrBeyond32Bits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float left, top;
    int code;
    const char* why;
  } cases[] = {
      {nan, 0, CBE_DEVICE, "fLeft not a number"},
      {0, nan, CBE_DEVICE, "fTop not a number"},
      {-nan, -nan, CBE_DEVICE, "both negative not-a-number"},
      {inf, 0, CBE_DEVICE, "fLeft infinite"},
      {0, -inf, CBE_DEVICE, "fTop minus infinity"},
      {FLT_MAX, 0, CBE_DEVICE, "the largest float"},
      {0, -FLT_MAX, CBE_DEVICE, "the most negative float"},
      {4.3e7f, 0, CBE_DEVICE, "2.18e9 pixels"},
      {0, -4.3e7f, CBE_DEVICE, "-2.18e9 pixels"},
      {4.2e7f, -4.2e7f, CBE_OK, "+-2.13e9 pixels: far off the device, but a position"},
      {FLT_MIN / 4, -0.0f, CBE_OK, "a denormal and minus zero"},
      {0.25f, 0.125f, CBE_OK, "on the device"},
  };
  BARCODEPARAMS p = validParams();
  const Drawn reference = drawToHandle(p);
  ASSERT_EQ(reference.code, CBE_OK);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    HDC dc = ZepCreateRasterDC(200, 100, 100, 50, 0xFFFFFFFF);
    ASSERT_NE(dc, 0u);
    SetMapMode(dc, MM_HIENGLISH);
    const DeviceState before = stateOf(dc);
    const std::vector<DWORD> pixels = pixelsOf(dc);
    const UINT live = ZepCountLiveObjects(ZEP_OBJ_ANY);
    p.lOutput = CBO_DC;
    p.hDC = dc;
    p.fLeft = c.left;
    p.fTop = c.top;
    METAFILEPICT m = sentinelPicture();
    EXPECT_EQ(ZEPCODABAR(&p, &m), c.code);
    EXPECT_EQ(m.mm, MM_ANISOTROPIC);
    EXPECT_EQ(m.xExt, reference.picture.xExt);
    EXPECT_EQ(m.yExt, reference.picture.yExt);
    EXPECT_EQ(m.hMF, 0u);
    EXPECT_TRUE(stateOf(dc) == before);
    const bool drawnOnDevice = c.code == CBE_OK && c.left < 1.0f && c.left >= 0.0f;
    if (drawnOnDevice) {
      EXPECT_NE(pixelsOf(dc), pixels) << "the picture lies on the device";
    } else {
      EXPECT_EQ(pixelsOf(dc), pixels) << "nothing may be drawn";
    }
    EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_ANY), live);
    DeleteDC(dc);
  }
}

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
