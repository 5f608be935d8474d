// ZEPCBR32.DLL under the real Windows API (Wine): the picture record, the
// lDpiX write-back and the four targets with the real clipboard, real files
// and real device contexts, with a census of every object the DLL makes.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../support/wmf_reader.h"
#include "dib_canvas.h"
#include "dll_fixture.h"

namespace zepwin {
namespace {

using zeptest::readWmf;
using zeptest::samePicture;
using zeptest::sentinelPicture;

// Measures of A1B with the default widths n 33, w 82 (82.5 to even): A and B
// have 5 narrow and 3 wide elements, 1 has 6 narrow and 2 wide, so
// W = 16 n + 8 w = 1184.  The text height of 10 points is 353.
constexpr int32_t kW = 1184;
constexpr int32_t kText = 353;
// The bar height of the default request. With one line of text the picture is 353 + 2540 = 2893
// high.
constexpr int32_t kBars = 2540;

// Builds the 22 bytes expected in front of a placeable file: ten words, low byte first, then the
// XOR of those words as a checksum. For 5000 by 1500 the checksum is 0x48A9, stored as A9 48. XOR
// ignores order, so swapped extents give the same checksum.
Bytes placeableHeader(int32_t xExt, int32_t yExt) {
  const uint16_t words[10] = {
      0xCDD7, 0x9AC6, 0, 0, 0, static_cast<uint16_t>(xExt), static_cast<uint16_t>(yExt),
      2540,   0,      0};
  uint16_t sum = 0;
  for (uint16_t w : words) sum ^= w;
  Bytes out;
  for (uint16_t w : words) {
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(w >> 8));
  }
  out.push_back(static_cast<uint8_t>(sum));
  out.push_back(static_cast<uint8_t>(sum >> 8));
  return out;
}

// Stops at the end of b, so a file that came out too short can still be printed in a failure
// message.
std::string hexOf(const Bytes& b, size_t from, size_t count) {
  std::string s;
  char buf[4];
  for (size_t i = from; i < from + count && i < b.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X ", b[i]);
    s += buf;
  }
  return s;
}

// ---- The picture record ------------------------------------------------

struct TargetCase {
  const char* why;
  int32_t output;
  int32_t orient;
  uint32_t flags;
  // A length of 1 is enough to add one more text band to the height.
  int32_t captionLen;
  // The extents as reported after turning: an odd orient swaps width and height.
  int32_t xExt, yExt;
};

// Each request carries a file name and a device context whatever its target, so a case also shows
// that the ones it does not need have no influence. The folder and the canvas are shared by all
// cases.
TEST_F(DllTest, PictureRecordOfEveryTarget) {
  const TargetCase cases[] = {
      {"handle, upright", CBO_HANDLE, 0, 0, 0, kW, kText + kBars},
      {"handle, quarter turn swaps the extents", CBO_HANDLE, 1, 0, 0, kText + kBars, kW},
      {"handle, half turn", CBO_HANDLE, 2, 0, 0, kW, kText + kBars},
      {"handle, caption adds a band", CBO_HANDLE, 3, 0, 1, 2 * kText + kBars, kW},
      {"handle, no text: the bar height alone", CBO_HANDLE, 0, CBF_NOTEXT, 0, kW, kBars},
      {"clipboard", CBO_CLIPBOARD, 0, 0, 0, kW, kText + kBars},
      {"clipboard, turned", CBO_CLIPBOARD, 1, 0, 0, kText + kBars, kW},
      {"file", CBO_FILE, 0, 0, 0, kW, kText + kBars},
      {"file, placeable, turned", CBO_FILE, 3, CBF_PLACEABLE, 0, kText + kBars, kW},
      {"device context", CBO_DC, 0, 0, 0, kW, kText + kBars},
      {"device context, turned", CBO_DC, 1, 0, 1, 2 * kText + kBars, kW},
  };
  ScratchFolder folder;
  ASSERT_TRUE(folder.valid());
  DibCanvas canvas(64, 64, RGB(0, 255, 0));
  ASSERT_TRUE(canvas.valid());
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.why);
    BARCODEPARAMS p = request("A1B", c.output);
    p.lOrient = c.orient;
    p.lFlags = c.flags;
    p.lCaptionLen = c.captionLen;
    // Set in every case, but only lCaptionLen makes it count: with length 0 the expected height
    // has no caption band, with length 1 it is 2 x 353 + 2540 = 3246.
    p.achCaption[0] = 'x';
    setFileName(p, folder.file("picture.wmf"));
    p.hDC = canvas.dc();
    // Starting from the sentinel means that a field the call forgets to fill shows up in the
    // checks below.
    METAFILEPICT picture = sentinelPicture();
    ASSERT_EQ(ZEPCODABAR(&p, &picture), CBE_OK);
    EXPECT_EQ(picture.mm, MM_ANISOTROPIC);
    EXPECT_EQ(picture.xExt, c.xExt);
    EXPECT_EQ(picture.yExt, c.yExt);
    if (c.output == CBO_HANDLE) {
      // 18 bytes is a bare metafile header, so a larger size means that records follow it.
      EXPECT_GT(GetMetaFileBitsEx(picture.hMF, 0, nullptr), 18u) << "a live metafile";
      EXPECT_TRUE(deleteHandedOver(picture.hMF));
    } else {
      // On the other targets the caller gets no handle and so has nothing to delete.
      EXPECT_EQ(picture.hMF, nullptr);
    }
  }
  // The clipboard cases leave their picture there; it must not reach the next test.
  EXPECT_TRUE(emptyClipboard());
}

// spoil is applied to a valid A1B handle request and breaks it in one respect, switching the
// target where the case needs it. It gets the folder so that file cases can name paths inside it.
struct FailureCase {
  const char* why;
  std::function<void(BARCODEPARAMS&, const ScratchFolder&)> spoil;
  int code;
};

// Besides the code, each case checks that the picture record still equals the sentinel, so a
// caller can rely on its old contents after these errors.
TEST_F(DllTest, FailureLeavesThePictureRecordAsPassed) {
  const FailureCase cases[] = {
      {"bad message, handle", [](BARCODEPARAMS& p, auto&) { p.achMsg[1] = 'E'; }, CBE_BADMESSAGE},
      {"bad message, clipboard",
       [](BARCODEPARAMS& p, auto&) {
         p.lOutput = CBO_CLIPBOARD;
         p.achMsg[1] = 'E';
       },
       CBE_BADMESSAGE},
      {"bad ratio, file",
       [](BARCODEPARAMS& p, const ScratchFolder& f) {
         p.lOutput = CBO_FILE;
         p.lRatio = 31;
         setFileName(p, f.file("ratio.wmf"));
       },
       CBE_RATIO},
      {"too wide, device",
       [](BARCODEPARAMS& p, auto&) {
         p.lOutput = CBO_DC;
         // A made-up but non-null handle. The expected answer is CBE_TOOWIDE, so the width has to
         // be judged before the device; a null handle is a case of its own below.
         p.hDC = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x1234));
         p.lNarrow = 500;
         p.lMsgLen = 6;
         std::memcpy(p.achMsg, "A1234B", 6);
       },
       CBE_TOOWIDE},
      {"no device context", [](BARCODEPARAMS& p, auto&) { p.lOutput = CBO_DC; }, CBE_DEVICE},
      {"file in a folder that does not exist",
       [](BARCODEPARAMS& p, const ScratchFolder& f) {
         p.lOutput = CBO_FILE;
         setFileName(p, f.file("missing\\picture.wmf"));
       },
       CBE_FILENAME},
      {"empty file name",
       [](BARCODEPARAMS& p, auto&) {
         p.lOutput = CBO_FILE;
         std::memset(p.achFile, 0, sizeof p.achFile);
       },
       CBE_FILENAME},
      {"file name without NUL",
       [](BARCODEPARAMS& p, auto&) {
         p.lOutput = CBO_FILE;
         // Fills the whole array, so no terminating NUL is left within it.
         std::memset(p.achFile, 'a', sizeof p.achFile);
       },
       CBE_FILENAME},
      {"output target out of range", [](BARCODEPARAMS& p, auto&) { p.lOutput = 4; }, CBE_OUTPUT},
  };
  ScratchFolder folder;
  ASSERT_TRUE(folder.valid());
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.why);
    // A fresh request for each case, so the damage done by one spoil does not carry over.
    BARCODEPARAMS p = request("A1B", CBO_HANDLE);
    c.spoil(p, folder);
    METAFILEPICT picture = sentinelPicture();
    EXPECT_EQ(ZEPCODABAR(&p, &picture), c.code);
    EXPECT_TRUE(samePicture(picture, sentinelPicture()));
    // The census is not reset inside the loop, so the 0 covers the earlier cases as well.
    EXPECT_EQ(GdiCensus::created(Kind::Recording), 0) << "failed before any recording";
  }
  // A refused request must not leave an empty file or a new folder behind either.
  EXPECT_FALSE(fileExists(folder.file("ratio.wmf")));
  EXPECT_FALSE(fileExists(folder.file("missing")));
}

// A recording context reports 0 for every size: the device cannot show the
// picture.  Nothing of the picture reaches it, its state is given back, and
// only the extents are filled.
TEST_F(DllTest, DeviceWithoutSizeGetsNothingButTheExtentsAreFilled) {
  // A metafile recording serves as the device, so whatever the library draws on it can be read
  // back as records afterwards.
  HDC target = CreateMetaFileA(nullptr);
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(GetDeviceCaps(target, HORZSIZE), 0) << "the premise: a recording has no size";
  BARCODEPARAMS p = request("A1B", CBO_DC);
  p.hDC = target;
  METAFILEPICT picture = sentinelPicture();
  EXPECT_EQ(ZEPCODABAR(&p, &picture), CBE_DEVICE);
  EXPECT_EQ(picture.mm, MM_ANISOTROPIC);
  EXPECT_EQ(picture.xExt, kW);
  EXPECT_EQ(picture.yExt, kText + kBars);
  EXPECT_EQ(picture.hMF, nullptr);
  // The picture was recorded before the device proved unfit. That sets this CBE_DEVICE apart from
  // the one for a null context, where no recording begins and the record stays as passed.
  EXPECT_EQ(GdiCensus::created(Kind::Metafile), 1);

  // Closing ends the device context and yields what it recorded. The bytes have to be read before
  // the metafile is deleted.
  HMETAFILE recorded = CloseMetaFile(target);
  const auto wmf = readWmf(metafileBytes(recorded));
  DeleteMetaFile(recorded);
  ASSERT_TRUE(wmf.valid) << wmf.listing();
  const uint16_t kSaveDC = 0x001E, kRestoreDC = 0x0127;
  // One save matched by one restore, with no rectangle and no text: the library touched the
  // context but drew nothing.
  EXPECT_EQ(wmf.all(kSaveDC).size(), 1u) << wmf.listing();
  EXPECT_EQ(wmf.all(kRestoreDC).size(), 1u) << wmf.listing();
  EXPECT_TRUE(wmf.all(zeptest::kRectangle).empty()) << wmf.listing();
  EXPECT_TRUE(wmf.all(zeptest::kExtTextOut).empty()) << wmf.listing();
}

TEST_F(DllTest, OddOrientationsWriteTheDpiBackOnSuccess) {
  // Snapping 33 with ratio 2.5: 72 dpi gives n 35, w 105; 300 dpi gives
  // 34, 85.  W = 16 n + 8 w.
  const struct {
    int32_t orient;
    int32_t dpiXAfter;
    int32_t symbolWidth;
    const char* why;
  } cases[] = {
      {1, 72, 16 * 35 + 8 * 105, "lDpiY copied, snapped at 72 dpi"},
      {3, 72, 16 * 35 + 8 * 105, "lDpiY copied, snapped at 72 dpi"},
      {2, 300, 16 * 34 + 8 * 85, "lDpiX kept, snapped at 300 dpi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    BARCODEPARAMS p = request("A1B", CBO_HANDLE);
    p.lFlags = CBF_DEVICESNAP;
    p.lOrient = c.orient;
    p.lDpiX = 300;
    p.lDpiY = 72;
    // Copied before the call, with only lDpiX set to the expected value, so the byte comparison
    // below exposes a change to any other field.
    BARCODEPARAMS expected = p;
    expected.lDpiX = c.dpiXAfter;
    METAFILEPICT picture = {};
    ASSERT_EQ(ZEPCODABAR(&p, &picture), CBE_OK);
    EXPECT_EQ(std::memcmp(&p, &expected, sizeof p), 0) << "only lDpiX may change";
    EXPECT_EQ(p.lDpiX, c.dpiXAfter);
    // A quarter turn puts the length of the symbol into yExt. The widths come to 560 + 840 = 1400
    // at 72 dpi and 544 + 680 = 1224 at 300 dpi.
    EXPECT_EQ(c.orient % 2 == 1 ? picture.yExt : picture.xExt, c.symbolWidth);
    deleteHandedOver(picture.hMF);
  }
}

// ---- CBO_HANDLE ------------------------------------------------------------

TEST_F(DllTest, HandleBelongsToTheCallerAndPlays) {
  BARCODEPARAMS p = request("A1234B", CBO_HANDLE);
  METAFILEPICT picture = {};
  ASSERT_EQ(ZEPCODABAR(&p, &picture), CBE_OK);
  ASSERT_NE(picture.hMF, nullptr);
  // After a successful call the one object still held must be the metafile handed over; a pen,
  // brush or font left behind would make the count larger than 1.
  const std::vector<Held> held = GdiCensus::held();
  ASSERT_EQ(held.size(), 1u) << GdiCensus::describe(held);
  EXPECT_EQ(held[0].kind, Kind::Metafile);
  EXPECT_EQ(held[0].handle, reinterpret_cast<uintptr_t>(picture.hMF));

  const auto wmf = readWmf(metafileBytes(picture.hMF));
  ASSERT_TRUE(wmf.valid) << wmf.listing();
  // Type 1 is a metafile in memory, the header size counts 16-bit words (9 words are 18 bytes),
  // and 0x0300 is the version that allows device-independent bitmaps.
  EXPECT_EQ(wmf.type, 1);
  EXPECT_EQ(wmf.headerSize, 9);
  EXPECT_EQ(wmf.version, 0x0300);
  DibCanvas canvas(32, 32, RGB(0, 255, 0));
  ASSERT_TRUE(canvas.valid());
  EXPECT_TRUE(PlayMetaFile(canvas.dc(), picture.hMF));
  EXPECT_TRUE(deleteHandedOver(picture.hMF));
  // The handle is used after its deletion on purpose: a size of 0 shows that the library keeps no
  // second hold on the metafile.
  EXPECT_EQ(GetMetaFileBitsEx(picture.hMF, 0, nullptr), 0u) << "gone once the caller deletes it";
}

TEST_F(DllTest, PlaceableBitHasNoEffectOutsideFiles) {
  BARCODEPARAMS p = request("A1234B", CBO_HANDLE);
  const Bytes plain = handleBits(p);
  p.lFlags = CBF_PLACEABLE;
  EXPECT_EQ(handleBits(p), plain);
  // Without this, two recordings that both failed would compare equal and the test would pass.
  ASSERT_FALSE(plain.empty());
}

// ---- CBO_CLIPBOARD -----------------------------------------------------------

void putText(const char* text) {
  // In a helper ASSERT leaves only the helper: the failure is recorded, but the calling test goes
  // on.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const size_t n = std::strlen(text) + 1;
  // The clipboard requires movable memory. The block includes the terminating NUL, which marks the
  // end of CF_TEXT data.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(block), text, n);
  GlobalUnlock(block);
  // Once this succeeds the system owns the block, so it is not freed here.
  EXPECT_NE(SetClipboardData(CF_TEXT, block), nullptr);
  CloseClipboard();
}

// Windows documents that SetClipboardData fails after OpenClipboard(NULL) and
// EmptyClipboard, because the clipboard then has no owner window.  Wine takes
// the block all the same, so under Wine the picture reaches the clipboard and
// the call returns 0; on such a Windows the library would answer 17 (the
// clipboard did not take the block, see ClipboardHeldElsewhere).
TEST_F(DllTest, ClipboardTakesTheBlockUnderWine) {
  // Text put there first makes it visible whether the library empties the clipboard before adding
  // its picture.
  putText("held before");
  BARCODEPARAMS p = request("A1234B", CBO_CLIPBOARD);
  METAFILEPICT filled = {};
  // The same picture fetched through a handle serves as the reference for the bytes and the
  // extents.
  const Bytes expected = handleBits(p, &filled);
  ASSERT_FALSE(expected.empty());
  // Drops the objects of the reference recording, so the counts below belong to the clipboard call
  // alone.
  GdiCensus::reset();

  METAFILEPICT picture = sentinelPicture();
  ASSERT_EQ(ZEPCODABAR(&p, &picture), CBE_OK);
  EXPECT_EQ(picture.mm, MM_ANISOTROPIC);
  EXPECT_EQ(picture.xExt, filled.xExt);
  EXPECT_EQ(picture.yExt, filled.yExt);
  // The metafile now belongs to the clipboard, so the caller must not receive a handle it might
  // delete.
  EXPECT_EQ(picture.hMF, nullptr);
  const std::vector<Held> given = GdiCensus::handedToClipboard();
  ASSERT_EQ(given.size(), 2u) << "the block and the metafile: " << GdiCensus::describe(given);

  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT)) << "the clipboard was emptied first";
  HANDLE data = GetClipboardData(CF_METAFILEPICT);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(GlobalSize(data), 32u);
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(data));
  ASSERT_NE(bytes, nullptr);
  METAFILEPICT inside;
  // Copied out of the locked block, so the fields can be compared without relying on the layout of
  // the raw bytes.
  std::memcpy(&inside, bytes, sizeof inside);
  EXPECT_EQ(inside.mm, MM_ANISOTROPIC);
  EXPECT_EQ(inside.xExt, filled.xExt);
  EXPECT_EQ(inside.yExt, filled.yExt);
  // Compares contents, since the handle inside the block is not the one the reference came from.
  EXPECT_EQ(metafileBytes(inside.hMF), expected) << "the clipboard's metafile is the picture";
  // The record takes the first 16 bytes, three 32-bit fields and a 4-byte handle, so this holds
  // for a 32-bit build. The rest of the 32-byte block must be zero.
  for (int i = 16; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
  // The block stays the property of the clipboard: it is unlocked but not freed, and goes when the
  // clipboard is emptied.
  GlobalUnlock(data);
  CloseClipboard();
  EXPECT_TRUE(emptyClipboard());
}

TEST_F(DllTest, ClipboardHeldElsewhere) {
  putText("kept");
  // Declared outside the inner scope so that it can still be checked after the holder is gone.
  METAFILEPICT picture = sentinelPicture();
  {
    // Holds the clipboard until the closing brace. It has to be released by then, or the
    // OpenClipboard below would fail as well.
    ClipboardHolder holder;
    ASSERT_TRUE(holder.holding());
    ASSERT_FALSE(OpenClipboard(nullptr)) << "the premise: the clipboard is not to be had";
    BARCODEPARAMS p = request("A1234B", CBO_CLIPBOARD);
    EXPECT_EQ(ZEPCODABAR(&p, &picture), CBE_NORECORDING);
  }
  EXPECT_TRUE(samePicture(picture, sentinelPicture()));
  // The block had been prepared before the clipboard was refused. It was made once and never
  // handed over, so releasing it stays with the library.
  EXPECT_EQ(GdiCensus::created(Kind::Global), 1);
  EXPECT_TRUE(GdiCensus::handedToClipboard().empty());
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT)) << "the clipboard was not touched";
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_METAFILEPICT));
  CloseClipboard();
  EXPECT_TRUE(emptyClipboard());
}

// ---- CBO_FILE ------------------------------------------------------------------

TEST_F(DllTest, FileUnderALongNameIsTheRecordedMetafile) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.valid());
  // Spaces and long names in both the folder and the file show that the path is taken whole.
  const std::string dir = folder.file("A folder with a long name");
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  const std::string name = dir + "\\bar code picture.wmf";
  BARCODEPARAMS p = request("A1234B", CBO_FILE);
  setFileName(p, name);
  // Taken from the same request, so the file is compared byte for byte with the picture a handle
  // gives.
  const Bytes expected = handleBits(p);
  ASSERT_FALSE(expected.empty());

  METAFILEPICT picture = sentinelPicture();
  ASSERT_EQ(ZEPCODABAR(&p, &picture), CBE_OK);
  EXPECT_EQ(picture.hMF, nullptr);
  EXPECT_EQ(readFileBytes(name), expected) << "the disk recording equals the memory one";

  char shortName[MAX_PATH] = {};
  // Returns 0 on failure. The short form must lead to the same file, which rules out a second file
  // created under a shortened name.
  const DWORD n = GetShortPathNameA(name.c_str(), shortName, MAX_PATH);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(readFileBytes(shortName), expected) << "the same file under " << shortName;
}

TEST_F(DllTest, PlaceableFileIsTheHeaderThenTheMetafileUnchanged) {
  // A1B with n 125 and ratio 3.0 (w 375): W = 16 x 125 + 8 x 375 = 5000;
  // with no text the height is the bar height, 1500.
  const struct {
    int32_t orient;
    // Written out as fixed bytes, independently of placeableHeader, so a mistake in that helper
    // cannot hide one in the library.
    Bytes header;
    const char* why;
  } cases[] = {
      {0,
       {0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x88,
        0x13, 0xDC, 0x05, 0xEC, 0x09, 0x00, 0x00, 0x00, 0x00, 0xA9, 0x48},
       "5000 by 1500"},
      {1,
       {0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xDC,
        0x05, 0x88, 0x13, 0xEC, 0x09, 0x00, 0x00, 0x00, 0x00, 0xA9, 0x48},
       "turned: 1500 by 5000, the same checksum"},
  };
  ScratchFolder folder;
  ASSERT_TRUE(folder.valid());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    BARCODEPARAMS p = request("A1B", CBO_FILE);
    p.lNarrow = 125;
    p.lRatio = 30;
    p.lHeight = 1500;
    p.lOrient = c.orient;
    p.lFlags = CBF_NOTEXT;
    // The plain file comes first and serves as the reference. The second call differs only in the
    // flag and the name, so any other difference in the bytes is due to the flag.
    setFileName(p, folder.file("plain.wmf"));
    METAFILEPICT picture = {};
    ASSERT_EQ(ZEPCODABAR(&p, &picture), CBE_OK);
    const Bytes plain = readFileBytes(folder.file("plain.wmf"));
    ASSERT_GT(plain.size(), 18u);
    EXPECT_EQ(plain, handleBits(p));

    p.lFlags |= CBF_PLACEABLE;
    setFileName(p, folder.file("placeable.wmf"));
    ASSERT_EQ(ZEPCODABAR(&p, &picture), CBE_OK);
    EXPECT_EQ(picture.hMF, nullptr);
    const Bytes file = readFileBytes(folder.file("placeable.wmf"));
    ASSERT_EQ(file.size(), plain.size() + 22);
    // The header is checked twice: against the fixed bytes, then against one built from the
    // extents this call reported, which ties the file to the picture record.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 22), c.header) << hexOf(file, 0, 22);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 22), placeableHeader(picture.xExt, picture.yExt));
    // Everything after the 22 bytes must equal the plain file, so a reader that skips the header
    // finds an ordinary metafile.
    EXPECT_EQ(Bytes(file.begin() + 22, file.end()), plain);
  }
}

TEST_F(DllTest, FileReplacesWhatWasThere) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.valid());
  const std::string name = folder.file("old.wmf");
  // Old content of a recognisable value: if the file were written over without being cut to
  // length, leftover bytes at its end would break the equality below.
  ASSERT_TRUE(writeFileBytes(name, Bytes(5000, 0xAB)));
  BARCODEPARAMS p = request("A1B", CBO_FILE);
  setFileName(p, name);
  METAFILEPICT picture = {};
  ASSERT_EQ(ZEPCODABAR(&p, &picture), CBE_OK);
  EXPECT_EQ(readFileBytes(name), handleBits(p));
}

// A file another program holds open without sharing cannot be recorded into.
TEST_F(DllTest, FileHeldOpenElsewhereGivesNoRecording) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.valid());
  const std::string name = folder.file("held.wmf");
  const Bytes content(100, 0x5A);
  ASSERT_TRUE(writeFileBytes(name, content));
  // The share mode 0 refuses every other open of the file for as long as this handle lives.
  HANDLE held = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  BARCODEPARAMS p = request("A1B", CBO_FILE);
  setFileName(p, name);
  METAFILEPICT picture = sentinelPicture();
  EXPECT_EQ(ZEPCODABAR(&p, &picture), CBE_NORECORDING);
  EXPECT_TRUE(samePicture(picture, sentinelPicture()));
  // Must be closed before the file is read back, since the handle shuts out this process too.
  CloseHandle(held);
  // The failed recording must not have cut or changed the file.
  EXPECT_EQ(readFileBytes(name), content);
}

// ---- No object left behind -------------------------------------------------------

// True when the real GDI still knows the object.
bool gdiKnows(const Held& h) {
  // A metafile counts as alive while it still reports a size; the other kinds count as alive while
  // they have an object type, 0 standing for an invalid handle.
  if (h.kind == Kind::Metafile) {
    return GetMetaFileBitsEx(reinterpret_cast<HMETAFILE>(h.handle), 0, nullptr) != 0;
  }
  return GetObjectType(reinterpret_cast<HGDIOBJ>(h.handle)) != 0;
}

// GetGuiResources when it counts (Windows); Wine's answers 0 for everything.
bool guiCounterWorks() {
  // Three pens must raise the counter by exactly 3. A counter stuck at 0 gives 0 against 3 and is
  // not relied on. The pens are deleted before returning, so the probe leaves nothing in later
  // counts.
  const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  HPEN pens[3];
  for (HPEN& pen : pens) pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  const DWORD during = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  for (HPEN pen : pens) DeleteObject(pen);
  return during == before + 3;
}

// Two independent checks: the census looks at each call by itself, and the system's own counter,
// where it works, compares the whole process before and after all rounds.
TEST_F(DllTest, NothingLeaksOnAnyTarget) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.valid());
  DibCanvas canvas(200, 200, RGB(0, 255, 0));
  ASSERT_TRUE(canvas.valid());
  const bool counted = guiCounterWorks();
  if (!counted) std::printf("GetGuiResources does not count here; the census alone checks\n");
  // Taken after the canvas exists and the probe is done. The canvas lives to the end of the test,
  // so it is in both readings and cancels out.
  const DWORD guiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);

  struct Run {
    const char* why;
    int32_t output;
    // Runs after the default file name has been set, so a case can replace it, as the one with the
    // missing folder does.
    std::function<void(BARCODEPARAMS&)> set;
    int code;
  };
  const Run runs[] = {
      {"handle", CBO_HANDLE, [](BARCODEPARAMS&) {}, CBE_OK},
      {"handle, transparent, caption", CBO_HANDLE,
       [](BARCODEPARAMS& p) {
         p.crBack = 0xFFFFFFFF;
         p.lCaptionLen = 3;
       },
       CBE_OK},
      {"clipboard", CBO_CLIPBOARD, [](BARCODEPARAMS&) {}, CBE_OK},
      {"file", CBO_FILE, [](BARCODEPARAMS&) {}, CBE_OK},
      {"file, placeable", CBO_FILE, [](BARCODEPARAMS& p) { p.lFlags = CBF_PLACEABLE; }, CBE_OK},
      {"file, missing folder", CBO_FILE,
       [&](BARCODEPARAMS& p) { setFileName(p, folder.file("none\\x.wmf")); }, CBE_FILENAME},
      {"device", CBO_DC, [&](BARCODEPARAMS& p) { p.hDC = canvas.dc(); }, CBE_OK},
      {"device, turned, bearers", CBO_DC,
       [&](BARCODEPARAMS& p) {
         p.hDC = canvas.dc();
         p.lOrient = 3;
         p.lFlags = CBF_BEARER | CBF_QUIETZONE | CBF_BOLD;
       },
       CBE_OK},
      {"bad message", CBO_HANDLE, [](BARCODEPARAMS& p) { p.achMsg[0] = '1'; }, CBE_BADMESSAGE},
  };
  // Repeating the whole list in one process shows that an earlier failure or target does not upset
  // a later call, and lets a small leak add up in the system counter.
  for (int round = 0; round < 3; ++round) {
    for (const Run& r : runs) {
      SCOPED_TRACE(r.why);
      // Reset for each run, so an object is charged to the call that made it.
      GdiCensus::reset();
      BARCODEPARAMS p = request("A1234B", r.output);
      setFileName(p, folder.file("leak.wmf"));
      r.set(p);
      METAFILEPICT picture = {};
      ASSERT_EQ(ZEPCODABAR(&p, &picture), r.code);
      std::vector<Held> held = GdiCensus::held();
      // The one case in which something may outlive the call. The handle is checked, deleted as a
      // caller would, and the list fetched again, so the check for emptiness below holds for every
      // target.
      if (r.output == CBO_HANDLE && r.code == CBE_OK) {
        ASSERT_EQ(held.size(), 1u) << GdiCensus::describe(held);
        EXPECT_EQ(held[0].handle, reinterpret_cast<uintptr_t>(picture.hMF));
        deleteHandedOver(picture.hMF);
        held = GdiCensus::held();
      }
      EXPECT_TRUE(held.empty()) << GdiCensus::describe(held);
      // A delete call alone proves little, since GDI can refuse it, for example for a pen still
      // selected into a device context. So the real GDI is asked about each handle.
      for (const Held& gone : GdiCensus::released()) {
        EXPECT_FALSE(gdiKnows(gone)) << kindName(gone.kind) << " deleted but still alive";
      }
      if (r.output == CBO_CLIPBOARD) {
        // The block and its metafile are counted apart from the held objects. Emptying the
        // clipboard destroys them, so they do not remain in the final system count.
        EXPECT_EQ(GdiCensus::handedToClipboard().size(), 2u);
        EXPECT_TRUE(emptyClipboard());
      }
    }
  }
  // An equal count after three rounds also covers objects the census might not list.
  if (counted) {
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), guiBefore);
  }
}

// The objects a successful call makes and deletes, counted through the real
// calls: a pen and a brush for the bars, another pair for an opaque
// background, one font; each released.
TEST_F(DllTest, EveryDrawingObjectIsMadeOnceAndDeleted) {
  const struct {
    // 0xFFFFFFFF asks for no background; the other value is an ordinary colour, which needs its
    // own pen and brush.
    uint32_t back;
    int pens;
    const char* why;
  } cases[] = {{0x00FFFFFF, 2, "opaque background"}, {0xFFFFFFFF, 1, "transparent background"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    GdiCensus::reset();
    BARCODEPARAMS p = request("A1234B", CBO_HANDLE);
    p.crBar = 0x00000001;
    p.crBack = c.back;
    METAFILEPICT picture = {};
    ASSERT_EQ(ZEPCODABAR(&p, &picture), CBE_OK);
    // Deleted before counting, so the metafile stands among the released objects, where the loop
    // leaves it out of the sum but still checks that it is gone.
    deleteHandedOver(picture.hMF);
    EXPECT_EQ(GdiCensus::created(Kind::Pen), c.pens);
    // The pens figure serves for both kinds, because each pen comes with one brush.
    EXPECT_EQ(GdiCensus::created(Kind::Brush), c.pens);
    EXPECT_EQ(GdiCensus::created(Kind::Font), 1);
    EXPECT_EQ(GdiCensus::created(Kind::Recording), 1);
    size_t gdiObjects = 0;
    for (const Held& gone : GdiCensus::released()) {
      if (gone.kind != Kind::Metafile) ++gdiObjects;
      EXPECT_FALSE(gdiKnows(gone)) << kindName(gone.kind);
    }
    // Pens and brushes plus one font: 2 x 2 + 1 = 5 with an opaque background, 2 x 1 + 1 = 3 with
    // a transparent one. A smaller number means an object was not released.
    EXPECT_EQ(gdiObjects, static_cast<size_t>(2 * c.pens + 1));
  }
}

}  // namespace
}  // namespace zepwin
