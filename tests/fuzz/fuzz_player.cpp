// Fuzz target: the metafile player over arbitrary bytes.
//
// The input is taken as metafile bytes: SetMetaFileBitsEx, then
// PlayMetaFile into a small raster device and into a memory recording,
// whose own metafile is checked and played again.  Checked: the bytes are
// accepted exactly when their header is valid and kept byte for byte; a
// file whose records do not reach an EOF record inside it plays nothing;
// both devices get the same verdict; the device's selection and saved
// states are as before; a recording, whatever was played into it, closes
// into a well-formed metafile that plays; nothing outlives the input.
#include <cstring>
#include <vector>

#include "../support/metafile_bytes.h"
#include "../support/wmf_check.h"
#include "fuzz_support.h"
#include "zepgdi.h"

namespace {

using zepcheck::checkWmf;
using zepcheck::WmfFacts;
using zeptest::metafileBytes;

// The smallest metafile: the header and an EOF record.
constexpr uint32_t kSmallestWords = 9 + 3;

struct Selection {
  HGDIOBJ pen, brush, font;
};

// The objects selected in dc, found by selecting stock ones and back.
Selection selectionOf(HDC dc) {
  Selection s;
  s.pen = SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, s.pen);
  s.brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  SelectObject(dc, s.brush);
  s.font = SelectObject(dc, GetStockObject(DEVICE_DEFAULT_FONT));
  SelectObject(dc, s.font);
  return s;
}

int depthOf(HDC dc) {
  const int depth = SaveDC(dc) - 1;
  RestoreDC(dc, -1);
  return depth;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const UINT baseline = ZepCountLiveObjects(ZEP_OBJ_ANY);

  HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(size), data);
  const bool plausible = zepcheck::plausibleHeader(data, size);
  ZEP_CHECK(mf == 0 || plausible, "bytes with an invalid header accepted (%zu bytes)", size);
  if (plausible && zepcheck::word32(data, 6) >= kSmallestWords)
    ZEP_CHECK(mf != 0, "bytes with a valid header refused (%zu bytes)", size);
  if (mf == 0) {
    ZEP_CHECK(ZepCountLiveObjects(ZEP_OBJ_ANY) == baseline, "a refused metafile left objects");
    return 0;
  }
  const size_t length = static_cast<size_t>(zepcheck::word32(data, 6)) * 2;
  const std::vector<uint8_t> kept = metafileBytes(mf);
  ZEP_CHECK(kept.size() == length && std::memcmp(kept.data(), data, length) == 0,
            "kept %zu bytes, the header gives %zu", kept.size(), length);
  const bool reachesEof = zepcheck::recordsReachEof(data, size);

  // Into a raster device in a state of its own.
  HDC raster = ZepCreateRasterDC(32, 24, 16, 12, 0xFF336699);
  ZEP_CHECK(raster != 0, "no raster device");
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  SelectObject(raster, pen);
  SaveDC(raster);
  const Selection selectedBefore = selectionOf(raster);
  const int depthBefore = depthOf(raster);
  const uint64_t pixelsBefore = zepfuzz::pixelHash(raster);
  const BOOL playedRaster = PlayMetaFile(raster, mf);
  if (!reachesEof) ZEP_CHECK(!playedRaster, "records past the end or without EOF were played");
  if (!playedRaster) {
    ZEP_CHECK(zepfuzz::pixelHash(raster) == pixelsBefore, "a refused metafile drew pixels");
    ZEP_CHECK(depthOf(raster) == depthBefore, "a refused metafile changed the saved states");
  }
  const Selection selectedAfter = selectionOf(raster);
  ZEP_CHECK(selectedAfter.pen == selectedBefore.pen &&
                selectedAfter.brush == selectedBefore.brush &&
                selectedAfter.font == selectedBefore.font,
            "the device's pen, brush or font not selected back");

  // Into a recording: the same verdict, and a well-formed result.
  HDC recording = CreateMetaFileA(nullptr);
  ZEP_CHECK(recording != 0, "no recording");
  const BOOL playedRecording = PlayMetaFile(recording, mf);
  ZEP_CHECK(playedRecording == playedRaster, "raster played %d, recording played %d", playedRaster,
            playedRecording);
  HMETAFILE again = CloseMetaFile(recording);
  ZEP_CHECK(again != 0, "the recording did not close");
  const std::vector<uint8_t> rerecorded = metafileBytes(again);
  const WmfFacts facts = checkWmf(rerecorded);
  ZEP_CHECK(facts.ok, "recording of a played metafile: %s", facts.error.c_str());
  ZEP_CHECK(PlayMetaFile(raster, again), "our own recording does not play");

  ZEP_CHECK(DeleteMetaFile(again), "cannot delete the recording's metafile");
  ZEP_CHECK(DeleteMetaFile(mf), "cannot delete the metafile");
  RestoreDC(raster, -1);
  ZEP_CHECK(DeleteDC(raster), "cannot delete the raster device");
  ZEP_CHECK(DeleteObject(pen), "cannot delete the pen");
  ZEP_CHECK(ZepCountLiveObjects(ZEP_OBJ_ANY) == baseline, "%u objects alive, %u before the input",
            ZepCountLiveObjects(ZEP_OBJ_ANY), baseline);
  return 0;
}
