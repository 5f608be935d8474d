// Fuzz target: ZEPCODABAR over arbitrary parameter records.
//
// Input: one control byte, then the 564-byte record (missing bytes are
// zero, bytes beyond it are ignored).  Bits 0-1 of the control byte pick
// the target: 0 a metafile handle, 1 a disk file inside this process's
// scratch folder, 2 a device context, 3 lOutput as given when it is outside
// 0 to 3 (else a handle).  Bits 2-4 pick a variant of the file name or the
// device (tables below).
//
// Every call is checked against what a caller may rely on: the result is a
// documented code, it agrees with the same record drawn to a handle, the
// records are left alone (but for the lDpiX copy of device snapping), a
// delivered picture is a well-formed metafile with the frame of its picture
// record, no object of the call outlives it but the handed-over one, and
// ZepExplainRequest gives the same code.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/device_state.h"
#include "../support/metafile_bytes.h"
#include "../support/records.h"
#include "../support/wmf_check.h"
#include "fuzz_support.h"
#include "zepcbr32.h"
#include "zepcbr32_explain.h"
#include "zepgdi.h"

namespace {

using zepcheck::checkWmf;
using zepcheck::WmfFacts;
using zeptest::DeviceState;
using zeptest::metafileBytes;
using zeptest::samePicture;
using zeptest::sentinelPicture;
using zeptest::stateOf;

constexpr size_t kRecordSize = sizeof(BARCODEPARAMS);

enum FileVariant {
  kPlainName,      // "pic.wmf"
  kFuzzedName,     // the record's own name bytes, made safe for one folder entry
  kUnterminated,   // no NUL in the 260 bytes: 16
  kEmptyName,      // 16
  kFolderName,     // an existing folder: 17
  kMissingFolder,  // "nodir/pic.wmf": 16
  kUnderAFile,     // "plain/pic.wmf", plain being a regular file: 16
  kExistingFile,   // "old.wmf" with content from before
};

enum DeviceVariant {
  kRaster,           // 64 x 48 pixels over 32 x 24 mm: 2 pixels per mm
  kNoVertSize,       // VERTSIZE 0: 18
  kNoHorzSize,       // HORZSIZE 0: 18
  kRecordingDc,      // a memory recording: no size, 18
  kStaleDc,          // a deleted device's handle: 18
  kRecordHdc,        // hDC as the record gives it
  kRasterWithState,  // a raster already in MM_HIMETRIC with one saved state
  kRasterAtOrigin,   // a raster, with fLeft and fTop forced to small values
};

const char kOldContent[] = "content from before the call";

zepfuzz::ScratchFolder& scratch() {
  static zepfuzz::ScratchFolder folder;
  static const bool prepared = [] {
    std::filesystem::create_directory(folder.path() / "sub");
    FILE* f = std::fopen(folder.file("plain").c_str(), "wb");
    if (f != nullptr) std::fclose(f);
    return true;
  }();
  (void)prepared;
  return folder;
}

bool isDocumentedCode(int code) {
  switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
      return true;
    default:
      return false;
  }
}

// Codes raised before anything target-specific runs; the record is then
// untouched as a whole.
bool isIntakeCode(int code) {
  return code == 19 || code == 2 || code == 3 || code == 6 || code == 12 || code == 7 ||
         code == 8 || code == 13;
}

// The record after the call: unchanged but for the lDpiX copy that device
// snapping makes in orientations 1 and 3 once the intake has passed, which
// then stays whatever the result.
void checkRecordKept(const BARCODEPARAMS& before, const BARCODEPARAMS& after, int code) {
  BARCODEPARAMS expected = before;
  const bool intakePassed =
      !isIntakeCode(code) && !(code == CBE_DEVICE && before.lOutput == CBO_DC && before.hDC == 0);
  const bool copies = (before.lFlags & CBF_DEVICESNAP) != 0 && (before.lOrient & 1) != 0;
  if (copies && intakePassed) expected.lDpiX = before.lDpiY;
  ZEP_CHECK(std::memcmp(&expected, &after, sizeof after) == 0,
            "parameter record changed, code %d (lDpiX %d, was %d, lDpiY %d)", code, after.lDpiX,
            before.lDpiX, before.lDpiY);
}

// The request drawn to a handle: the reference every other target is held to.
struct Twin {
  int code = -1;
  METAFILEPICT picture{};
  std::vector<uint8_t> bytes;
};

Twin drawTwin(const BARCODEPARAMS& original) {
  BARCODEPARAMS p = original;
  p.lOutput = CBO_HANDLE;
  Twin t;
  t.picture = sentinelPicture();
  const BARCODEPARAMS given = p;
  const UINT before = ZepCountLiveObjects(ZEP_OBJ_ANY);
  t.code = ZEPCODABAR(&p, &t.picture);
  ZEP_CHECK(isDocumentedCode(t.code), "handle code %d", t.code);
  // The explanation runs the same checks: the same code, or 0 where only
  // the recording failed.
  ZEPEXPLANATION why;
  const int explained = ZepExplainRequest(&given, &why);
  ZEP_CHECK(explained == t.code || (explained == CBE_OK && t.code == CBE_NORECORDING),
            "explained %d, drawn %d", explained, t.code);
  ZEP_CHECK(std::memchr(why.achText, '\0', sizeof why.achText) != nullptr, "text unterminated");
  checkRecordKept(given, p, t.code);
  if (t.code == CBE_OK) {
    ZEP_CHECK(t.picture.hMF != 0, "handle target delivered no handle");
    ZEP_CHECK(ZepCountLiveObjects(ZEP_OBJ_ANY) == before + 1, "live %u, before %u",
              ZepCountLiveObjects(ZEP_OBJ_ANY), before);
    t.bytes = metafileBytes(t.picture.hMF);
    const WmfFacts facts = checkWmf(t.bytes);
    ZEP_CHECK(facts.ok, "recorded metafile: %s", facts.error.c_str());
    ZEP_CHECK(facts.type == 1 && facts.version == 0x0300, "type %u version 0x%x", facts.type,
              facts.version);
    ZEP_CHECK(facts.windowExts == 1, "%d SETWINDOWEXT records", facts.windowExts);
    ZEP_CHECK(facts.windowExtX == t.picture.xExt && facts.windowExtY == -t.picture.yExt,
              "window extent %d x %d, picture record %d x %d", facts.windowExtX, facts.windowExtY,
              t.picture.xExt, t.picture.yExt);
    ZEP_CHECK(t.picture.mm == MM_ANISOTROPIC, "mm %d", t.picture.mm);
    ZEP_CHECK(DeleteMetaFile(t.picture.hMF), "handle not deletable");
  } else {
    ZEP_CHECK(samePicture(t.picture, sentinelPicture()), "picture record written on failure %d",
              t.code);
  }
  ZEP_CHECK(ZepCountLiveObjects(ZEP_OBJ_ANY) == before, "handle call left %u objects, had %u",
            ZepCountLiveObjects(ZEP_OBJ_ANY), before);
  return t;
}

bool fitsPixel(double x) { return std::isfinite(x) && x >= -2147483648.5 && x < 2147483647.5; }

void runFile(BARCODEPARAMS& p, int variant, const Twin& twin) {
  zepfuzz::ScratchFolder& folder = scratch();
  std::string name;
  switch (variant) {
    case kPlainName:
      name = folder.file("pic.wmf");
      break;
    case kFuzzedName: {
      std::string leaf;
      const size_t room = sizeof p.achFile - 1 - folder.path().string().size() - 3;
      for (size_t i = 0; i < room && p.achFile[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(p.achFile[i]);
        leaf += std::isalnum(c) || c == '.' || c == '-' || c == '_' ? static_cast<char>(c) : '_';
      }
      // Prefixed, so that it never names the folder's own entries.
      name = folder.file("n-" + leaf);
      break;
    }
    case kFolderName:
      name = folder.file("sub");
      break;
    case kMissingFolder:
      name = folder.file("nodir/pic.wmf");
      break;
    case kUnderAFile:
      name = folder.file("plain/pic.wmf");
      break;
    case kExistingFile: {
      name = folder.file("old.wmf");
      FILE* f = std::fopen(name.c_str(), "wb");
      ZEP_CHECK(f != nullptr, "cannot prepare %s", name.c_str());
      std::fwrite(kOldContent, 1, sizeof kOldContent, f);
      std::fclose(f);
      break;
    }
    default:
      break;
  }
  std::memset(p.achFile, 0, sizeof p.achFile);
  if (variant == kUnterminated) std::memset(p.achFile, 'x', sizeof p.achFile);
  std::memcpy(p.achFile, name.data(), name.size());

  const BARCODEPARAMS before = p;
  METAFILEPICT picture = sentinelPicture();
  const UINT live = ZepCountLiveObjects(ZEP_OBJ_ANY);
  const int code = ZEPCODABAR(&p, &picture);
  ZEP_CHECK(isDocumentedCode(code), "file code %d", code);
  checkRecordKept(before, p, code);
  ZEP_CHECK(ZepCountLiveObjects(ZEP_OBJ_ANY) == live, "file call left %u objects, had %u",
            ZepCountLiveObjects(ZEP_OBJ_ANY), live);

  // What the same record gives as a handle decides what the file target may give.
  if (twin.code != CBE_OK) {
    ZEP_CHECK(code == twin.code, "file code %d, handle code %d", code, twin.code);
  } else {
    int expected = CBE_OK;
    if (variant == kUnterminated || variant == kEmptyName || variant == kMissingFolder ||
        variant == kUnderAFile)
      expected = CBE_FILENAME;
    if (variant == kFolderName) expected = CBE_NORECORDING;
    if (variant == kFuzzedName) {
      ZEP_CHECK(code == CBE_OK || code == CBE_FILENAME || code == CBE_NORECORDING, "file code %d",
                code);
    } else {
      ZEP_CHECK(code == expected, "file code %d, expected %d (variant %d)", code, expected,
                variant);
    }
  }

  std::error_code ec;
  if (code == CBE_OK) {
    ZEP_CHECK(picture.mm == MM_ANISOTROPIC && picture.hMF == 0, "picture record mm %d hMF %u",
              picture.mm, picture.hMF);
    ZEP_CHECK(picture.xExt == twin.picture.xExt && picture.yExt == twin.picture.yExt,
              "file frame %d x %d, handle frame %d x %d", picture.xExt, picture.yExt,
              twin.picture.xExt, twin.picture.yExt);
    std::vector<uint8_t> expected;
    if (before.lFlags & CBF_PLACEABLE)
      expected = zepcheck::placeableHeader(picture.xExt, picture.yExt);
    expected.insert(expected.end(), twin.bytes.begin(), twin.bytes.end());
    bool opened = false;
    const std::vector<uint8_t> onDisk = zeptest::readFile(name, &opened);
    ZEP_CHECK(opened, "no file %s", name.c_str());
    ZEP_CHECK(onDisk == expected, "file of %zu bytes, expected %zu", onDisk.size(),
              expected.size());
  } else {
    ZEP_CHECK(samePicture(picture, sentinelPicture()), "picture record written on failure %d",
              code);
    const bool madeFile = code == CBE_FILENAME || code == CBE_NORECORDING;
    if (variant == kExistingFile && !madeFile) {
      bool opened = false;
      const std::vector<uint8_t> onDisk = zeptest::readFile(name, &opened);
      ZEP_CHECK(opened && onDisk.size() == sizeof kOldContent &&
                    std::memcmp(onDisk.data(), kOldContent, onDisk.size()) == 0,
                "a file was changed by a call that failed with %d", code);
    } else if (variant == kFolderName) {
      ZEP_CHECK(std::filesystem::is_directory(name, ec), "the folder is gone after %d", code);
    } else if (!name.empty() && variant != kUnterminated) {
      if (!madeFile) {
        ZEP_CHECK(!std::filesystem::exists(name, ec), "%s exists after code %d", name.c_str(),
                  code);
      } else if (std::filesystem::is_regular_file(name, ec)) {
        ZEP_CHECK(std::filesystem::file_size(name, ec) == 0, "%s not empty after code %d",
                  name.c_str(), code);
      }
    }
  }
  folder.clearExcept({"sub", "plain"});
}

void runDevice(BARCODEPARAMS& p, int variant, const Twin& twin) {
  HDC dc = 0;
  HDC owned = 0;
  bool raster = false;
  switch (variant) {
    case kRaster:
    case kRasterWithState:
    case kRasterAtOrigin:
      owned = ZepCreateRasterDC(64, 48, 32, 24, 0xFFFFFFFF);
      raster = true;
      break;
    case kNoVertSize:
      owned = ZepCreateRasterDC(64, 48, 32, 0, 0xFFFFFFFF);
      raster = true;
      break;
    case kNoHorzSize:
      owned = ZepCreateRasterDC(64, 48, 0, 24, 0xFFFFFFFF);
      raster = true;
      break;
    case kRecordingDc:
      owned = CreateMetaFileA(nullptr);
      break;
    case kStaleDc:
      dc = ZepCreateRasterDC(8, 8, 4, 4, 0xFFFFFFFF);
      ZEP_CHECK(DeleteDC(dc), "cannot delete a fresh device");
      break;
    default:
      dc = p.hDC;
      break;
  }
  if (owned != 0) dc = owned;
  ZEP_CHECK(variant == kRecordHdc || dc != 0, "no device for variant %d", variant);
  if (variant == kRasterWithState) {
    SetMapMode(dc, MM_HIMETRIC);
    SaveDC(dc);
    SetMapMode(dc, MM_LOMETRIC);
  }
  if (variant == kRasterAtOrigin) {
    p.fLeft = static_cast<float>(p.lDpiX % 64) / 32.0f;
    p.fTop = static_cast<float>(p.lDpiY % 64) / 32.0f;
  }
  p.hDC = dc;

  const DeviceState stateBefore = raster ? stateOf(dc) : DeviceState{};
  const uint64_t pixelsBefore = raster ? zepfuzz::pixelHash(dc) : 0;
  const BARCODEPARAMS before = p;
  METAFILEPICT picture = sentinelPicture();
  const UINT live = ZepCountLiveObjects(ZEP_OBJ_ANY);
  const int code = ZEPCODABAR(&p, &picture);
  ZEP_CHECK(isDocumentedCode(code), "device code %d", code);
  checkRecordKept(before, p, code);
  ZEP_CHECK(ZepCountLiveObjects(ZEP_OBJ_ANY) == live, "device call left %u objects, had %u",
            ZepCountLiveObjects(ZEP_OBJ_ANY), live);

  const bool fromDevice = code == CBE_DEVICE && dc != 0;
  if (code == CBE_OK || fromDevice) {
    ZEP_CHECK(twin.code == CBE_OK, "device code %d, handle code %d", code, twin.code);
    ZEP_CHECK(picture.mm == MM_ANISOTROPIC && picture.hMF == 0, "picture record mm %d hMF %u",
              picture.mm, picture.hMF);
    ZEP_CHECK(picture.xExt == twin.picture.xExt && picture.yExt == twin.picture.yExt,
              "device frame %d x %d, handle frame %d x %d", picture.xExt, picture.yExt,
              twin.picture.xExt, twin.picture.yExt);
  } else {
    ZEP_CHECK(code == twin.code || (code == CBE_DEVICE && dc == 0), "device code %d, handle %d",
              code, twin.code);
    ZEP_CHECK(samePicture(picture, sentinelPicture()), "picture record written on failure %d",
              code);
  }
  if (twin.code == CBE_OK && variant != kRecordHdc) {
    int expected = CBE_DEVICE;
    if (variant == kRaster || variant == kRasterWithState || variant == kRasterAtOrigin) {
      // 2 pixels per millimetre both ways; 25.4 enters in single precision.
      const double mmPerInch = 25.4f;
      const bool placeable =
          fitsPixel(2.0 * (mmPerInch * before.fLeft)) && fitsPixel(2.0 * (mmPerInch * before.fTop));
      expected = placeable ? CBE_OK : CBE_DEVICE;
    }
    ZEP_CHECK(code == expected, "device code %d, expected %d (variant %d)", code, expected,
              variant);
  }
  if (raster) {
    const DeviceState stateAfter = stateOf(dc);
    ZEP_CHECK(stateAfter.mapMode == stateBefore.mapMode && stateAfter.depth == stateBefore.depth,
              "device left in mode %d depth %d, was %d depth %d", stateAfter.mapMode,
              stateAfter.depth, stateBefore.mapMode, stateBefore.depth);
    if (code != CBE_OK)
      ZEP_CHECK(zepfuzz::pixelHash(dc) == pixelsBefore, "pixels drawn by a call failing with %d",
                code);
  }
  if (variant == kRecordingDc) {
    // The device was a recording: what the call did to it must still close
    // into a well-formed metafile.
    HMETAFILE mf = CloseMetaFile(owned);
    owned = 0;
    ZEP_CHECK(mf != 0, "the caller's recording no longer closes");
    const WmfFacts facts = checkWmf(metafileBytes(mf));
    ZEP_CHECK(facts.ok, "the caller's recording: %s", facts.error.c_str());
    DeleteMetaFile(mf);
  }
  if (owned != 0) ZEP_CHECK(DeleteDC(owned), "cannot delete the device");
}

// lOutput outside 0 to 3 as the record gives it: 19 and nothing else.
void runInvalidOutput(BARCODEPARAMS& p) {
  const BARCODEPARAMS before = p;
  METAFILEPICT picture = sentinelPicture();
  const UINT live = ZepCountLiveObjects(ZEP_OBJ_ANY);
  const int code = ZEPCODABAR(&p, &picture);
  ZEP_CHECK(code == CBE_OUTPUT, "lOutput %d gave %d", before.lOutput, code);
  checkRecordKept(before, p, code);
  ZEP_CHECK(samePicture(picture, sentinelPicture()), "picture record written on failure %d", code);
  ZEP_CHECK(ZepCountLiveObjects(ZEP_OBJ_ANY) == live, "objects left after 19");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  BARCODEPARAMS p;
  std::memset(&p, 0, sizeof p);
  std::memcpy(&p, data + 1, std::min(size - 1, kRecordSize));

  scratch();
  const UINT baseline = ZepCountLiveObjects(ZEP_OBJ_ANY);
  const Twin twin = drawTwin(p);
  const int target = control & 3;
  const int variant = (control >> 2) & 7;
  if (target == 3 && (p.lOutput < CBO_CLIPBOARD || p.lOutput > CBO_DC)) {
    runInvalidOutput(p);
  } else if (target == 1) {
    p.lOutput = CBO_FILE;
    runFile(p, variant, twin);
  } else if (target == 2) {
    p.lOutput = CBO_DC;
    runDevice(p, variant, twin);
  }  // else the twin was the handle call itself
  ZEP_CHECK(ZepCountLiveObjects(ZEP_OBJ_ANY) == baseline, "%u objects alive, %u before the input",
            ZepCountLiveObjects(ZEP_OBJ_ANY), baseline);
  return 0;
}
