// Close, fill and deliver: the picture record, clipboard, file and device.
#include "output/delivery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

#include "../support/live_objects.h"
#include "../support/picture.h"
#include "../support/records.h"
#include "../support/temp_dir.h"
#include "output/placeable.h"

namespace zeptest {
namespace {

TEST(PlaceableHeader, BytesOfTheExample) {
  const auto h = zep::placeableHeader(5000, 1500);
  const std::vector<uint8_t> expected = {0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x00, 0x00,
                                         0x00, 0x00, 0x88, 0x13, 0xDC, 0x05, 0xEC, 0x09,
                                         0x00, 0x00, 0x00, 0x00, 0xA9, 0x48};
  EXPECT_EQ(std::vector<uint8_t>(h.begin(), h.end()), expected);
}

TEST(PlaceableHeader, ChecksumOfEqualExtentsIsTheFixedFields) {
  const auto h = zep::placeableHeader(1234, 1234);
  // The last two bytes are the checksum, low byte first. It is the XOR of the words before it, so
  // two equal extents cancel and 1234 could be another value.
  EXPECT_EQ(h[20] | h[21] << 8, 0x5EFD);
  const auto big = zep::placeableHeader(40000, 3);
  // 40000 is beyond a signed 16-bit number; the header keeps its low 16 bits, read back here as
  // unsigned.
  EXPECT_EQ(big[10] | big[11] << 8, 40000 & 0xFFFF) << "low 16 bits";
}

TEST(DeviceViewport, ExamplesOfTheLayout) {
  // A device is given as width in pixels and millimetres, then height in the same way; left and
  // top are in inches. In the first row 2400 / 203 is 11.82 pixels per millimetre, so 1 inch gives
  // 300.3, hence 300, and an extent of 4000 hundredths gives 472.9, hence 473.
  const struct {
    zep::DeviceSize device;
    int32_t xExt, yExt;
    float left, top;
    zep::Viewport expected;
    const char* why;
  } cases[] = {
      {{2400, 203, 3300, 279}, 4000, 1500, 1.0f, 0.5f, {300, 150, 473, 177}, "letter page"},
      {{512, 256, 512, 256}, 4025, 4075, 0, 0, {0, 0, 80, 82}, "80.5 and 81.5 to even"},
      {{512, 256, 512, 256}, 100, 100, -0.5f, 2.0f, {-25, 102, 2, 2}, "25.4 in single precision"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    zep::Viewport v;
    ASSERT_TRUE(zep::deviceViewport(c.device, c.xExt, c.yExt, c.left, c.top, v));
    EXPECT_EQ(v.ox, c.expected.ox);
    EXPECT_EQ(v.oy, c.expected.oy);
    EXPECT_EQ(v.ex, c.expected.ex);
    EXPECT_EQ(v.ey, c.expected.ey);
  }
}

TEST(DeviceViewport, UnusableDeviceOrPosition) {
  // Converting NaN, infinity or an out-of-range value to an integer is undefined in C++, so these
  // must be refused first. 1e9 inches on this device is about 3 x 10^11 pixels.
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    zep::DeviceSize device;
    float left, top;
    const char* why;
  } cases[] = {
      {{0, 203, 3300, 279}, 0, 0, "no width in pixels"},
      {{2400, 0, 3300, 279}, 0, 0, "no width in millimetres"},
      {{2400, 203, 0, 279}, 0, 0, "no height in pixels"},
      {{2400, 203, 3300, 0}, 0, 0, "no height in millimetres"},
      {{2400, 203, 3300, 279}, nan, 0, "not a number"},
      {{2400, 203, 3300, 279}, 0, inf, "infinite"},
      {{2400, 203, 3300, 279}, 1e9f, 0, "beyond 32-bit pixels"},
      {{2400, 203, 3300, 279}, 0, -1e9f, "beyond 32-bit pixels, negative"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    zep::Viewport v;
    EXPECT_FALSE(zep::deviceViewport(c.device, 4000, 1500, c.left, c.top, v));
  }
}

// Empties the clipboard before the base set-up and again after the base tear-down, so one test
// cannot pass a picture to the next. The base tear-down still sees what the test left, so tests
// that put a picture there reset the clipboard themselves.
class Delivery : public LiveObjectsTest {
 protected:
  void SetUp() override {
    ZepClipboardReset();
    LiveObjectsTest::SetUp();
  }
  void TearDown() override {
    LiveObjectsTest::TearDown();
    ZepClipboardReset();
  }
  TempDir dir_;
};

// Selects the file target and stores the name. The terminating NUL comes from the zeroed field, so
// a name may have at most 259 characters; one longer than the field would write past it.
void setFile(BARCODEPARAMS& p, const std::string& name) {
  p.lOutput = CBO_FILE;
  std::memset(p.achFile, 0, sizeof p.achFile);
  std::memcpy(p.achFile, name.data(), name.size());
}

TEST_F(Delivery, PictureRecordPerTarget) {
  BARCODEPARAMS p = validParams("A1234B");
  const Drawn upright = drawToHandle(p);
  p.lOrient = 1;
  const Drawn reference = drawToHandle(p);
  ASSERT_EQ(reference.code, CBE_OK);
  // 8 is MM_ANISOTROPIC.
  EXPECT_EQ(reference.picture.mm, 8);
  EXPECT_EQ(reference.picture.xExt, upright.picture.yExt) << "turned: xExt is the height";
  EXPECT_EQ(reference.picture.yExt, upright.picture.xExt) << "turned: yExt is the width";

  for (int32_t output : {CBO_CLIPBOARD, CBO_FILE}) {
    SCOPED_TRACE(output);
    // Works on a copy, so the file settings do not carry over into the next round.
    BARCODEPARAMS q = p;
    q.lOutput = output;
    if (output == CBO_FILE) setFile(q, dir_.file("pic.wmf"));
    METAFILEPICT m = sentinelPicture();
    ASSERT_EQ(ZEPCODABAR(&q, &m), CBE_OK);
    EXPECT_EQ(m.mm, 8);
    EXPECT_EQ(m.xExt, reference.picture.xExt);
    EXPECT_EQ(m.yExt, reference.picture.yExt);
    // Only the handle target returns a metafile handle; here the caller has nothing to delete.
    EXPECT_EQ(m.hMF, 0u);
  }
  ZepClipboardReset();
}

TEST_F(Delivery, ClipboardHoldsTheBlockAndTheMetafile) {
  BARCODEPARAMS p = validParams("A1234B");
  const Drawn reference = drawToHandle(p);
  p.lOutput = CBO_CLIPBOARD;
  p.lFlags = CBF_PLACEABLE;  // no effect here
  METAFILEPICT m = sentinelPicture();
  ASSERT_EQ(ZEPCODABAR(&p, &m), CBE_OK);
  ASSERT_TRUE(OpenClipboard(0));
  HANDLE block = GetClipboardData(CF_METAFILEPICT);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(GlobalSize(block), 32u);
  // Read as eight 32-bit words: the mapping mode, the two extents and the metafile handle, then
  // four words of zero.
  const auto* bytes = static_cast<const int32_t*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[0], 8);
  EXPECT_EQ(bytes[1], m.xExt);
  EXPECT_EQ(bytes[2], m.yExt);
  const auto mf = static_cast<HMETAFILE>(bytes[3]);
  // Equal bytes also show that the placeable flag put no header before the metafile.
  EXPECT_EQ(metafileBytes(mf), reference.bytes) << "the same picture as the handle target";
  for (int i = 4; i < 8; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << 4 * i;
  GlobalUnlock(block);
  CloseClipboard();
  ZepClipboardReset();
}

TEST_F(Delivery, ClipboardHeldElsewhereIsNotDelivered) {
  ASSERT_TRUE(OpenClipboard(0));  // another program holds it
  BARCODEPARAMS p = validParams("A1234B");
  p.lOutput = CBO_CLIPBOARD;
  METAFILEPICT m = sentinelPicture();
  {
    // An open clipboard belongs to the thread that opened it, so the request needs a second thread
    // to find it taken. Joining at once means that p and m are never used by both threads
    // together.
    std::thread other([&] { EXPECT_EQ(ZEPCODABAR(&p, &m), CBE_NORECORDING); });
    other.join();
  }
  // A failed delivery leaves the caller's record as it was.
  EXPECT_TRUE(samePicture(m, sentinelPicture()));
  CloseClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_METAFILEPICT));
}

TEST_F(Delivery, FilePlainAndPlaceable) {
  BARCODEPARAMS p = validParams("A1234B");
  p.lCaptionLen = 4;
  const Drawn reference = drawToHandle(p);
  ASSERT_EQ(reference.code, CBE_OK);

  const std::string plain = dir_.file("plain.wmf");
  setFile(p, plain);
  METAFILEPICT m = sentinelPicture();
  ASSERT_EQ(ZEPCODABAR(&p, &m), CBE_OK);
  EXPECT_EQ(m.hMF, 0u);
  const std::vector<uint8_t> plainBytes = readFile(plain);
  const Wmf wmf = readWmf(plainBytes);
  ASSERT_TRUE(wmf.valid) << wmf.listing();
  EXPECT_EQ(wmf.records.size(), reference.wmf.records.size());
  // Compares the sequence of record functions, not the bytes.
  EXPECT_EQ(wmf.functions(), reference.wmf.functions()) << "disk and memory record alike";

  const std::string placeable = dir_.file("placeable.wmf");
  setFile(p, placeable);
  p.lFlags |= CBF_PLACEABLE;
  ASSERT_EQ(ZEPCODABAR(&p, &m), CBE_OK);
  const std::vector<uint8_t> bytes = readFile(placeable);
  // The 22 bytes are the header. This must stop the test on a mismatch, because the comparisons
  // below would read past the end of a shorter file.
  ASSERT_EQ(bytes.size(), plainBytes.size() + 22);
  const auto header = zep::placeableHeader(m.xExt, m.yExt);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
  EXPECT_TRUE(std::equal(plainBytes.begin(), plainBytes.end(), bytes.begin() + 22))
      << "the recorded metafile follows unchanged";
}

TEST_F(Delivery, FileNameFailures) {
  const struct {
    std::string name;  // empty: set the whole field
    bool unterminated;
    int code;
    const char* why;
  } cases[] = {
      {"", false, CBE_FILENAME, "empty name"},
      {"", true, CBE_FILENAME, "no NUL within 260 bytes"},
      {"missing-folder/x.wmf", false, CBE_FILENAME, "folder does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    BARCODEPARAMS p = validParams("A1B");
    // An empty name stays empty; joined to the folder it would become a path.
    setFile(p, c.name.empty() ? "" : dir_.file(c.name));
    // Fills the field to its last byte, so no NUL remains. It must come after setFile, which
    // zeroes the field.
    if (c.unterminated) std::memset(p.achFile, 'x', sizeof p.achFile);
    METAFILEPICT m = sentinelPicture();
    EXPECT_EQ(ZEPCODABAR(&p, &m), c.code);
    EXPECT_TRUE(samePicture(m, sentinelPicture()));
  }
  // 259 characters and the NUL in the last byte is a valid name.
  const std::string base = dir_.file("");
  // Pads the path to exactly 259 characters. With a folder part of 20 characters the file name has
  // 239, within the limit of 255 tested below.
  const std::string name = base + std::string(259 - base.size(), 'n');
  BARCODEPARAMS p = validParams("A1B");
  setFile(p, name);
  METAFILEPICT m = sentinelPicture();
  const int code = ZEPCODABAR(&p, &m);
  if (name.size() - base.size() <= 255) {  // the file system's own limit on one name
    EXPECT_EQ(code, CBE_OK);
  } else {
    EXPECT_EQ(code, CBE_FILENAME);
  }
}

TEST_F(Delivery, FailedRequestLeavesNoFile) {
  BARCODEPARAMS p = validParams("A1E1B");
  const std::string name = dir_.file("never.wmf");
  setFile(p, name);
  METAFILEPICT m = sentinelPicture();
  EXPECT_EQ(ZEPCODABAR(&p, &m), CBE_BADMESSAGE);
  // A refused message must not leave even an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(name));
}

TEST_F(Delivery, HandleTargetPlaysAfterTheCall) {
  BARCODEPARAMS p = validParams("A1B");
  p.lOutput = CBO_HANDLE;
  p.lFlags = CBF_PLACEABLE;  // no effect here
  METAFILEPICT m = sentinelPicture();
  ASSERT_EQ(ZEPCODABAR(&p, &m), CBE_OK);
  ASSERT_NE(m.hMF, 0u);
  // The metafile outlives the call and belongs to the caller, who deletes it below.
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_METAFILE), 1u);
  HDC dc = ZepCreateRasterDC(100, 100, 100, 100, 0xFFFFFFFF);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportExtEx(dc, 100, 100, nullptr);
  EXPECT_TRUE(PlayMetaFile(dc, m.hMF));
  DeleteDC(dc);
  EXPECT_TRUE(DeleteMetaFile(m.hMF));
}

TEST_F(Delivery, DeviceWithoutSizeDrawsNothing) {
  for (int zero = 0; zero < 4; ++zero) {
    SCOPED_TRACE(zero);
    // Each round sets one size to 0. The order is width in pixels, width in millimetres, height in
    // pixels, height in millimetres, while the create call takes both pixel counts first.
    const int sizes[4] = {zero == 0 ? 0 : 200, zero == 1 ? 0 : 200, zero == 2 ? 0 : 100,
                          zero == 3 ? 0 : 100};
    HDC dc = ZepCreateRasterDC(sizes[0], sizes[2], sizes[1], sizes[3], 0xFFFFFFFF);
    ASSERT_NE(dc, 0u);
    SetMapMode(dc, MM_TEXT);
    // SaveDC returns the new depth, and the restore takes that save off again. The same call after
    // the request gives the same number only if the request left no saved state behind.
    const int depth = SaveDC(dc);
    RestoreDC(dc, -1);
    BARCODEPARAMS p = validParams("A1B");
    p.lOutput = CBO_DC;
    p.hDC = dc;
    METAFILEPICT m = sentinelPicture();
    EXPECT_EQ(ZEPCODABAR(&p, &m), CBE_DEVICE);
    // Unlike a refused file name or clipboard, a device failure still fills in the mode and
    // extents; only the handle is 0.
    EXPECT_EQ(m.mm, 8);
    EXPECT_GT(m.xExt, 0);
    EXPECT_GT(m.yExt, 0);
    EXPECT_EQ(m.hMF, 0u);
    // SetMapMode returns the mode that was in force before it.
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT) << "mapping mode as before";
    EXPECT_EQ(SaveDC(dc), depth) << "saved-state depth as before";
    RestoreDC(dc, -1);
    DeleteDC(dc);
  }
}

TEST_F(Delivery, BadPositionDrawsNothing) {
  HDC dc = ZepCreateRasterDC(200, 100, 200, 100, 0xFFFFFFFF);
  // The device has 1 pixel per millimetre. 3e8 fits in 32 bits as a number of inches, but comes to
  // 7.6 x 10^9 pixels.
  for (float left :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e8f}) {
    SCOPED_TRACE(left);
    BARCODEPARAMS p = validParams("A1B");
    p.lOutput = CBO_DC;
    p.hDC = dc;
    p.fLeft = left;
    METAFILEPICT m = sentinelPicture();
    EXPECT_EQ(ZEPCODABAR(&p, &m), CBE_DEVICE);
    EXPECT_EQ(m.hMF, 0u);
    int w = 0, h = 0, stride = 0;
    const DWORD* pixels = ZepGetRasterPixels(dc, &w, &h, &stride);
    ASSERT_NE(pixels, nullptr);
    // The raster serves all three rounds, so it must still be white throughout after each one.
    for (int i = 0; i < w * h; ++i) ASSERT_EQ(pixels[i] & 0xFFFFFF, 0xFFFFFFu) << "pixel " << i;
  }
  DeleteDC(dc);
}

}  // namespace
}  // namespace zeptest
