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
#include <fstream>
#include <iterator>
#include <vector>

#include "platform.h"
#include "zepgdi.h"

namespace codabar {
namespace {

uint32_t crc32(const uint8_t* data, size_t size) {
  static const std::vector<uint32_t> table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Adds a pHYs chunk after IHDR so that viewers and printers know the
// resolution the picture was drawn for.
bool addResolution(const std::string& path, int dpiX, int dpiY) {
  std::vector<uint8_t> png;
  {
    std::ifstream in(path, std::ios::binary);
    png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  constexpr size_t kAfterHeader = 8 + 4 + 4 + 13 + 4;  // signature and the IHDR chunk
  if (png.size() < kAfterHeader || png[12] != 'I' || png[13] != 'H') return false;
  std::vector<uint8_t> chunk;
  putBigEndian(chunk, 9);
  const size_t typeAt = chunk.size();
  for (char c : {'p', 'H', 'Y', 's'}) chunk.push_back(static_cast<uint8_t>(c));
  putBigEndian(chunk, static_cast<uint32_t>(std::lround(dpiX / 0.0254)));  // dots per metre
  putBigEndian(chunk, static_cast<uint32_t>(std::lround(dpiY / 0.0254)));
  chunk.push_back(1);
  putBigEndian(chunk, crc32(chunk.data() + typeAt, chunk.size() - typeAt));
  png.insert(png.begin() + kAfterHeader, chunk.begin(), chunk.end());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  out.close();
  return static_cast<bool>(out);
}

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
    play(dc, picture.hMF, width, height);
    DeleteMetaFile(picture.hMF);
    written = ZepWriteRasterPng(dc, path.c_str()) && addResolution(path, dpiX, dpiY);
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
