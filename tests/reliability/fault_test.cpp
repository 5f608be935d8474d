// Platform calls made to fail one at a time through the fault seam: the
// result code, what is left on disk, what the clipboard holds, the state
// of the caller's device, and no object left behind.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "reliability_support.h"
#include "zepgdi_faults.h"

namespace zeptest {
namespace {

using zepgdi::Call;

// Fails the nth call of one function among those whose detail (the access
// mask, the byte count, the capability) matches, or every one from the nth
// on.
class FailMatching : public zepgdi::FaultPlan {
 public:
  FailMatching(Call call, unsigned nth, std::optional<int> detail, bool onward)
      : call_(call), nth_(nth), detail_(detail), onward_(onward) {}
  bool shouldFail(Call call, unsigned, int detail) override {
    if (call != call_ || (detail_ && *detail_ != detail)) return false;
    ++seen_;
    const bool fail = onward_ ? seen_ >= nth_ : seen_ == nth_;
    if (fail) ++failed_;
    return fail;
  }
  unsigned failed() const { return failed_; }

 private:
  Call call_;
  unsigned nth_;
  std::optional<int> detail_;
  bool onward_;
  unsigned seen_ = 0;
  unsigned failed_ = 0;
};

constexpr int kRead = static_cast<int>(GENERIC_READ);
constexpr int kWrite = static_cast<int>(GENERIC_WRITE);
constexpr int kHeaderBytes = 22;
constexpr int kBodyBytes = -1;  // stands for the size of the recorded metafile

enum class Disk {
  None,       // no file
  Empty,      // the file exists and is empty
  Plain,      // the whole plain metafile, as recorded without the fault
  Placeable,  // the placeable header and the whole plain metafile
};
enum class Board {
  Kept,     // the picture from before is still there
  Empty,    // emptied, nothing new
  Picture,  // the new picture, whole
};

struct Row {
  const char* why;
  int target;
  bool placeable;
  Call call;
  unsigned nth;
  std::optional<int> detail;
  bool onward;
  int code;
  Disk disk;
  Board board;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.why; }

const Row kRows[] = {
    {"no recording for a handle",
     CBO_HANDLE,
     false,
     Call::CreateMetaFileA,
     1,
     {},
     false,
     17,
     Disk::None,
     Board::Kept},
    {"no recording for a file: the emptied file stays",
     CBO_FILE,
     false,
     Call::CreateMetaFileA,
     1,
     {},
     false,
     17,
     Disk::Empty,
     Board::Kept},
    {"no recording for the clipboard",
     CBO_CLIPBOARD,
     false,
     Call::CreateMetaFileA,
     1,
     {},
     false,
     17,
     Disk::None,
     Board::Kept},
    {"no recording for a device",
     CBO_DC,
     false,
     Call::CreateMetaFileA,
     1,
     {},
     false,
     17,
     Disk::None,
     Board::Kept},
    {"file cannot be created", CBO_FILE, true, Call::CreateFileA, 1, kWrite, false, 16, Disk::None,
     Board::Kept},
    {"no short name: the emptied file stays",
     CBO_FILE,
     true,
     Call::GetShortPathNameA,
     1,
     {},
     false,
     16,
     Disk::Empty,
     Board::Kept},
    {"disk recording not completed at close",
     CBO_FILE,
     false,
     Call::CloseMetaFile,
     1,
     {},
     false,
     17,
     Disk::Empty,
     Board::Kept},
    {"disk recording with header not completed",
     CBO_FILE,
     true,
     Call::CloseMetaFile,
     1,
     {},
     false,
     17,
     Disk::Empty,
     Board::Kept},
    {"memory recording not completed at close",
     CBO_HANDLE,
     false,
     Call::CloseMetaFile,
     1,
     {},
     false,
     17,
     Disk::None,
     Board::Kept},
    {"rewrite: the file cannot be opened for reading", CBO_FILE, true, Call::CreateFileA, 1, kRead,
     false, 17, Disk::Plain, Board::Kept},
    {"rewrite: no file size",
     CBO_FILE,
     true,
     Call::GetFileSize,
     1,
     {},
     false,
     17,
     Disk::Plain,
     Board::Kept},
    {"rewrite: the file is read short",
     CBO_FILE,
     true,
     Call::ReadFile,
     1,
     {},
     false,
     17,
     Disk::Plain,
     Board::Kept},
    {"rewrite: the file cannot be created again", CBO_FILE, true, Call::CreateFileA, 2, kWrite,
     false, 17, Disk::Plain, Board::Kept},
    {"rewrite: the header is written short", CBO_FILE, true, Call::WriteFile, 1, kHeaderBytes,
     false, 17, Disk::Plain, Board::Kept},
    {"rewrite: the metafile is written short", CBO_FILE, true, Call::WriteFile, 1, kBodyBytes,
     false, 17, Disk::Plain, Board::Kept},
    {"rewrite: every write from the header on is short",
     CBO_FILE,
     true,
     Call::WriteFile,
     1,
     {},
     true,
     17,
     Disk::Empty,  // the plain metafile cannot be put back either
     Board::Kept},
    {"clipboard held elsewhere",
     CBO_CLIPBOARD,
     false,
     Call::OpenClipboard,
     1,
     {},
     false,
     17,
     Disk::None,
     Board::Kept},
    {"clipboard refuses the block",
     CBO_CLIPBOARD,
     false,
     Call::SetClipboardData,
     1,
     {},
     false,
     17,
     Disk::None,
     Board::Empty},
    {"no clipboard block",
     CBO_CLIPBOARD,
     false,
     Call::GlobalAlloc,
     1,
     {},
     false,
     17,
     Disk::None,
     Board::Kept},
    {"clipboard not emptied first",
     CBO_CLIPBOARD,
     false,
     Call::EmptyClipboard,
     1,
     {},
     false,
     0,
     Disk::None,
     Board::Picture},
    {"picture not played",
     CBO_DC,
     false,
     Call::PlayMetaFile,
     1,
     {},
     false,
     0,
     Disk::None,
     Board::Kept},
    {"no pen: drawn without it",
     CBO_HANDLE,
     false,
     Call::CreatePen,
     1,
     {},
     true,
     0,
     Disk::None,
     Board::Kept},
    {"no brush: drawn without it",
     CBO_HANDLE,
     false,
     Call::CreateBrushIndirect,
     1,
     {},
     true,
     0,
     Disk::None,
     Board::Kept},
    {"no text font: drawn without it",
     CBO_HANDLE,
     false,
     Call::CreateFontIndirectA,
     1,
     {},
     false,
     0,
     Disk::None,
     Board::Kept},
    {"no system font description",
     CBO_HANDLE,
     false,
     Call::GetObjectA,
     1,
     {},
     false,
     0,
     Disk::None,
     Board::Kept},
    // A clipboard block that cannot be locked is released with the metafile;
    // a device whose state cannot be saved is left untouched; the text font
    // is released even when the system font cannot be selected back.
    {"clipboard block cannot be locked",
     CBO_CLIPBOARD,
     false,
     Call::GlobalLock,
     1,
     {},
     false,
     17,
     Disk::None,
     Board::Kept},
    {"device state not saved",
     CBO_DC,
     false,
     Call::SaveDC,
     1,
     {},
     false,
     18,
     Disk::None,
     Board::Kept},
    {"system font not selected back",
     CBO_HANDLE,
     false,
     Call::SelectObject,
     6,
     {},
     false,
     0,
     Disk::None,
     Board::Kept},
};

class InjectedFault : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override { ZepClipboardReset(); }
  void TearDown() override { ZepClipboardReset(); }
  TempDir dir_;
};

// Puts a picture of another request on the clipboard; returns its bytes.
std::vector<uint8_t> putEarlierPicture() {
  BARCODEPARAMS p = validParams("C000D");
  p.lOutput = CBO_CLIPBOARD;
  METAFILEPICT m;
  EXPECT_EQ(ZEPCODABAR(&p, &m), CBE_OK);
  ClipboardPicture c;
  EXPECT_TRUE(readClipboard(c));
  EXPECT_TRUE(isWholePicture(c));
  return c.metafile;
}

TEST_P(InjectedFault, Row) {
  const Row& row = GetParam();
  const std::string name = dir_.file("picture.wmf");
  BARCODEPARAMS p = validParams();
  p.lCaptionLen = 3;
  std::memcpy(p.achCaption, "Cap", 3);
  p.lFlags = row.placeable ? CBF_PLACEABLE : 0;

  // What the request gives without the fault.
  const Drawn reference = drawToHandle(p);
  ASSERT_EQ(reference.code, CBE_OK);
  const std::vector<uint8_t> earlier = putEarlierPicture();

  HDC dc = ZepCreateRasterDC(200, 100, 100, 50, 0xFFFFFFFF);
  ASSERT_NE(dc, 0u);
  SetMapMode(dc, MM_LOMETRIC);
  SaveDC(dc);
  const DeviceState deviceBefore = stateOf(dc);
  const std::vector<DWORD> pixelsBefore = pixelsOf(dc);

  p.lOutput = row.target;
  setFileName(p, name);
  p.hDC = dc;
  std::optional<int> detail = row.detail;
  if (detail == kBodyBytes) detail = static_cast<int>(reference.bytes.size());
  FailMatching plan(row.call, row.nth, detail, row.onward);
  const UINT liveBefore = ZepCountLiveObjects(ZEP_OBJ_ANY);
  METAFILEPICT picture = sentinelPicture();
  int code;
  {
    zepgdi::ScopedFaultPlan installed(plan);
    code = ZEPCODABAR(&p, &picture);
  }
  EXPECT_EQ(code, row.code);
  EXPECT_GE(plan.failed(), 1u) << "the fault was never injected";

  // The picture record, and the handed-over metafile.
  if (code == CBE_OK) {
    EXPECT_EQ(picture.mm, MM_ANISOTROPIC);
    EXPECT_EQ(picture.xExt, reference.picture.xExt);
    EXPECT_EQ(picture.yExt, reference.picture.yExt);
    if (row.target == CBO_HANDLE) {
      const zepcheck::WmfFacts facts = zepcheck::checkWmf(metafileBytes(picture.hMF));
      EXPECT_TRUE(facts.ok) << facts.error;
      EXPECT_TRUE(DeleteMetaFile(picture.hMF));
    } else {
      EXPECT_EQ(picture.hMF, 0u);
    }
  } else if (code == CBE_DEVICE) {
    // The device refused the picture: its size is reported, no metafile.
    EXPECT_EQ(picture.mm, MM_ANISOTROPIC);
    EXPECT_EQ(picture.xExt, reference.picture.xExt);
    EXPECT_EQ(picture.yExt, reference.picture.yExt);
    EXPECT_EQ(picture.hMF, 0u);
  } else {
    EXPECT_TRUE(samePicture(picture, sentinelPicture())) << "written by a failing call";
  }

  // The disk.
  std::vector<uint8_t> placeable =
      zepcheck::placeableHeader(reference.picture.xExt, reference.picture.yExt);
  placeable.insert(placeable.end(), reference.bytes.begin(), reference.bytes.end());
  const bool exists = std::filesystem::exists(name);
  switch (row.disk) {
    case Disk::None:
      EXPECT_FALSE(exists);
      break;
    case Disk::Empty:
      ASSERT_TRUE(exists);
      EXPECT_EQ(std::filesystem::file_size(name), 0u);
      break;
    case Disk::Plain:
      ASSERT_TRUE(exists);
      EXPECT_EQ(readFile(name), reference.bytes) << "the recorded metafile, whole and unchanged";
      break;
    case Disk::Placeable:
      ASSERT_TRUE(exists);
      EXPECT_EQ(readFile(name), placeable);
      break;
  }

  // The clipboard, and the objects: only the clipboard's two (block and
  // metafile) may come or go.
  ClipboardPicture now;
  ASSERT_TRUE(readClipboard(now));
  UINT expectedLive = liveBefore;
  switch (row.board) {
    case Board::Kept:
      ASSERT_TRUE(now.present);
      EXPECT_EQ(now.metafile, earlier) << "the earlier picture is still there";
      break;
    case Board::Empty:
      EXPECT_FALSE(now.present);
      expectedLive -= 2;
      break;
    case Board::Picture:
      EXPECT_TRUE(isWholePicture(now));
      EXPECT_EQ(now.metafile, reference.bytes);
      break;
  }
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_ANY), expectedLive) << "objects left alive";

  // The device, untouched unless it was drawn into.
  EXPECT_TRUE(stateOf(dc) == deviceBefore) << "mapping mode or saved states changed";
  if (row.target != CBO_DC || code != CBE_OK) {
    EXPECT_EQ(pixelsOf(dc), pixelsBefore);
  }
  DeleteDC(dc);
}

std::string rowName(const ::testing::TestParamInfo<Row>& info) {
  std::string n;
  for (const char* c = info.param.why; *c; ++c)
    n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return std::to_string(info.index) + "_" + n;
}

INSTANTIATE_TEST_SUITE_P(Table, InjectedFault, ::testing::ValuesIn(kRows), rowName);

// The device reports 0 for one capability: 18, the extents filled, nothing
// drawn, and the device as it was.
TEST(InjectedDeviceFault, EachCapabilityReportingZero) {
  const struct {
    int capability;
    const char* why;
  } cases[] = {{HORZRES, "no width in pixels"},
               {HORZSIZE, "no width in millimetres"},
               {VERTRES, "no height in pixels"},
               {VERTSIZE, "no height in millimetres"}};
  BARCODEPARAMS p = validParams();
  p.lOrient = 1;
  const Drawn reference = drawToHandle(p);
  ASSERT_EQ(reference.code, CBE_OK);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    HDC dc = ZepCreateRasterDC(200, 100, 100, 50, 0xFFFFFFFF);
    ASSERT_NE(dc, 0u);
    SetMapMode(dc, MM_TWIPS);
    SaveDC(dc);
    SaveDC(dc);
    const DeviceState before = stateOf(dc);
    const std::vector<DWORD> pixels = pixelsOf(dc);
    p.lOutput = CBO_DC;
    p.hDC = dc;
    FailMatching plan(Call::GetDeviceCaps, 1, c.capability, false);
    const UINT live = ZepCountLiveObjects(ZEP_OBJ_ANY);
    METAFILEPICT m = sentinelPicture();
    {
      zepgdi::ScopedFaultPlan installed(plan);
      EXPECT_EQ(ZEPCODABAR(&p, &m), CBE_DEVICE);
    }
    EXPECT_EQ(plan.failed(), 1u);
    EXPECT_EQ(m.mm, MM_ANISOTROPIC);
    EXPECT_EQ(m.xExt, reference.picture.xExt);
    EXPECT_EQ(m.yExt, reference.picture.yExt);
    EXPECT_EQ(m.hMF, 0u);
    EXPECT_TRUE(stateOf(dc) == before) << "mapping mode or saved states changed";
    EXPECT_EQ(pixelsOf(dc), pixels) << "drawn into";
    EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_ANY), live) << "the metafile was not deleted";
    DeleteDC(dc);
  }
}

}  // namespace
}  // namespace zeptest
