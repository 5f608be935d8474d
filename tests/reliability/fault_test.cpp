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

constexpr int kRead = static_cast<int>(GENERIC_READ);
constexpr int kWrite = static_cast<int>(GENERIC_WRITE);
constexpr int kHeaderBytes = 22;
constexpr int kBodyBytes = -1;  // stands for the size of the recorded metafile

// Which calls fail: the nth call of one function among those whose detail
// (the access mask, the byte count, the capability) matches, or, with
// onward, every one from the nth on.
struct Fault {
  Call call;
  unsigned nth = 1;
  std::optional<int> detail = std::nullopt;
  bool onward = false;
};

// The one plan of this file: fails the calls a Fault names and counts the
// failures it caused.
class FailMatching : public zepgdi::FaultPlan {
 public:
  explicit FailMatching(const Fault& fault) : fault_(fault) {}
  bool shouldFail(Call call, unsigned, int detail) override {
    if (call != fault_.call || (fault_.detail && *fault_.detail != detail)) return false;
    ++seen_;
    const bool fail = fault_.onward ? seen_ >= fault_.nth : seen_ == fault_.nth;
    if (fail) ++failed_;
    return fail;
  }
  unsigned failed() const { return failed_; }

 private:
  Fault fault_;
  unsigned seen_ = 0;
  unsigned failed_ = 0;
};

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
  int target = CBO_HANDLE;
  bool placeable = false;
  Fault fault;
  int code;
  Disk disk = Disk::None;
  Board board = Board::Kept;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.why; }

const Row kRows[] = {
    {.why = "no recording for a handle",
     .fault = {.call = Call::CreateMetaFileA},
     .code = CBE_NORECORDING},
    {.why = "no recording for a file: the emptied file stays",
     .target = CBO_FILE,
     .fault = {.call = Call::CreateMetaFileA},
     .code = CBE_NORECORDING,
     .disk = Disk::Empty},
    {.why = "no recording for the clipboard",
     .target = CBO_CLIPBOARD,
     .fault = {.call = Call::CreateMetaFileA},
     .code = CBE_NORECORDING},
    {.why = "no recording for a device",
     .target = CBO_DC,
     .fault = {.call = Call::CreateMetaFileA},
     .code = CBE_NORECORDING},
    {.why = "file cannot be created",
     .target = CBO_FILE,
     .placeable = true,
     .fault = {.call = Call::CreateFileA, .detail = kWrite},
     .code = CBE_FILENAME},
    {.why = "no short name: the emptied file stays",
     .target = CBO_FILE,
     .placeable = true,
     .fault = {.call = Call::GetShortPathNameA},
     .code = CBE_FILENAME,
     .disk = Disk::Empty},
    {.why = "disk recording not completed at close",
     .target = CBO_FILE,
     .fault = {.call = Call::CloseMetaFile},
     .code = CBE_NORECORDING,
     .disk = Disk::Empty},
    {.why = "disk recording with header not completed",
     .target = CBO_FILE,
     .placeable = true,
     .fault = {.call = Call::CloseMetaFile},
     .code = CBE_NORECORDING,
     .disk = Disk::Empty},
    {.why = "memory recording not completed at close",
     .fault = {.call = Call::CloseMetaFile},
     .code = CBE_NORECORDING},
    {.why = "rewrite: the file cannot be opened for reading",
     .target = CBO_FILE,
     .placeable = true,
     .fault = {.call = Call::CreateFileA, .detail = kRead},
     .code = CBE_NORECORDING,
     .disk = Disk::Plain},
    {.why = "rewrite: no file size",
     .target = CBO_FILE,
     .placeable = true,
     .fault = {.call = Call::GetFileSize},
     .code = CBE_NORECORDING,
     .disk = Disk::Plain},
    {.why = "rewrite: the file is read short",
     .target = CBO_FILE,
     .placeable = true,
     .fault = {.call = Call::ReadFile},
     .code = CBE_NORECORDING,
     .disk = Disk::Plain},
    {.why = "rewrite: the file cannot be created again",
     .target = CBO_FILE,
     .placeable = true,
     .fault = {.call = Call::CreateFileA, .nth = 2, .detail = kWrite},
     .code = CBE_NORECORDING,
     .disk = Disk::Plain},
    {.why = "rewrite: the header is written short",
     .target = CBO_FILE,
     .placeable = true,
     .fault = {.call = Call::WriteFile, .detail = kHeaderBytes},
     .code = CBE_NORECORDING,
     .disk = Disk::Plain},
    {.why = "rewrite: the metafile is written short",
     .target = CBO_FILE,
     .placeable = true,
     .fault = {.call = Call::WriteFile, .detail = kBodyBytes},
     .code = CBE_NORECORDING,
     .disk = Disk::Plain},
    {.why = "rewrite: every write from the header on is short",
     .target = CBO_FILE,
     .placeable = true,
     .fault = {.call = Call::WriteFile, .onward = true},
     .code = CBE_NORECORDING,
     .disk = Disk::Empty},  // the plain metafile cannot be put back either
    {.why = "clipboard held elsewhere",
     .target = CBO_CLIPBOARD,
     .fault = {.call = Call::OpenClipboard},
     .code = CBE_NORECORDING},
    {.why = "clipboard refuses the block",
     .target = CBO_CLIPBOARD,
     .fault = {.call = Call::SetClipboardData},
     .code = CBE_NORECORDING,
     .board = Board::Empty},
    {.why = "no clipboard block",
     .target = CBO_CLIPBOARD,
     .fault = {.call = Call::GlobalAlloc},
     .code = CBE_NORECORDING},
    {.why = "clipboard not emptied first",
     .target = CBO_CLIPBOARD,
     .fault = {.call = Call::EmptyClipboard},
     .code = CBE_OK,
     .board = Board::Picture},
    {.why = "picture not played",
     .target = CBO_DC,
     .fault = {.call = Call::PlayMetaFile},
     .code = CBE_OK},
    {.why = "no pen: drawn without it",
     .fault = {.call = Call::CreatePen, .onward = true},
     .code = CBE_OK},
    {.why = "no brush: drawn without it",
     .fault = {.call = Call::CreateBrushIndirect, .onward = true},
     .code = CBE_OK},
    {.why = "no text font: drawn without it",
     .fault = {.call = Call::CreateFontIndirectA},
     .code = CBE_OK},
    {.why = "no system font description", .fault = {.call = Call::GetObjectA}, .code = CBE_OK},
    // A clipboard block that cannot be locked is released with the metafile;
    // a device whose state cannot be saved is left untouched; the text font
    // is released even when the system font cannot be selected back.
    {.why = "clipboard block cannot be locked",
     .target = CBO_CLIPBOARD,
     .fault = {.call = Call::GlobalLock},
     .code = CBE_NORECORDING},
    {.why = "device state not saved",
     .target = CBO_DC,
     .fault = {.call = Call::SaveDC},
     .code = CBE_DEVICE},
    {.why = "system font not selected back",
     .fault = {.call = Call::SelectObject, .nth = 6},
     .code = CBE_OK},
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
  Fault fault = row.fault;
  if (fault.detail == kBodyBytes) fault.detail = static_cast<int>(reference.bytes.size());
  FailMatching plan(fault);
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
    FailMatching plan({.call = Call::GetDeviceCaps, .detail = c.capability});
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
