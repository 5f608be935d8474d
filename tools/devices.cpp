// SVG, PDF and PNG through the platform layer's devices (native build only).
//
// The library records the picture once as a metafile handle, which gives
// the picture frame.  SVG and PDF pages of that frame, in 0.01 mm, then
// receive the picture through the library's own CBO_DC target.  A raster
// device reports its size in whole millimetres, which cannot state a
// resolution such as 300 dpi exactly, so the PNG instead plays the same
// metafile with the viewport spanning exactly the picture's pixels.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform.h"
#include "png.h"
#include "zepgdi.h"

namespace codabar {
namespace {

// Plays the metafile over the whole device, width x height device units.
void play(HDC dc, HMETAFILE metafile, int width, int height) {
  const int saved = SaveDC(dc);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetViewportExtEx(dc, width, height, nullptr);
  PlayMetaFile(dc, metafile);
  RestoreDC(dc, saved);
}

int toPixels(int32_t hundredthsMm, int dpi) {
  return std::max(1, static_cast<int>(std::lround(hundredthsMm * static_cast<double>(dpi) / 2540)));
}

}  // namespace

int renderToDevice(Format format, BARCODEPARAMS params, const std::string& path, int dpiX, int dpiY,
                   std::string* detail) {
  params.lOutput = CBO_HANDLE;
  METAFILEPICT picture{};
  const int code = ZEPCODABAR(&params, &picture);
  if (code != CBE_OK) return code;

  bool written = false;
  if (format == Format::Png) {
    const int width = toPixels(picture.xExt, dpiX), height = toPixels(picture.yExt, dpiY);
    // An opaque background shows to the last pixel; a transparent one stays so.
    const DWORD fill = params.crBack == 0xFFFFFFFF
                           ? 0
                           : 0xFF000000u | (params.crBack & 0xFF) << 16 | (params.crBack & 0xFF00) |
                                 (params.crBack >> 16 & 0xFF);
    HDC dc = ZepCreateRasterDC(width, height, std::max(1, picture.xExt / 100),
                               std::max(1, picture.yExt / 100), fill);
    if (dc == 0) {
      DeleteMetaFile(picture.hMF);
      *detail = "the raster device cannot make " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels; lower --dpi";
      return kDeviceFailed;
    }
    { play(dc, picture.hMF, width, height); }
    DeleteMetaFile(picture.hMF);
    int w = 0, h = 0, stride = 0;
    const DWORD* pixels = ZepGetRasterPixels(dc, &w, &h, &stride);
    written = writePng(path, pixels, w, h, stride, dpiX, dpiY);
    DeleteDC(dc);
  } else {
    DeleteMetaFile(picture.hMF);
    HDC dc = ZepCreateVectorDC(format == Format::Svg ? ZEP_VECTOR_SVG : ZEP_VECTOR_PDF,
                               path.c_str(), picture.xExt, picture.yExt);
    if (dc == 0) {
      *detail = "the vector device could not be made";
      return kDeviceFailed;
    }
    params.lOutput = CBO_DC;
    params.hDC = dc;
    params.fLeft = params.fTop = 0;
    const int played = ZEPCODABAR(&params, &picture);
    written = DeleteDC(dc);  // the document is written here
    if (played != CBE_OK) return played;
  }
  return written ? CBE_OK : kNotWritten;
}

}  // namespace codabar
