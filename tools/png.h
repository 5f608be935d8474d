// A PNG writer for the tool's raster pictures.
#pragma once

#include <cstdint>
#include <string>

namespace codabar {

// Writes width x height pixels (0xAARRGGBB, premultiplied alpha, rows
// strideBytes apart) as a PNG with its resolution in a pHYs chunk: RGB when
// every pixel is opaque, RGBA otherwise.  False when the file cannot be
// written whole.
bool writePng(const std::string& path, const uint32_t* pixels, int width, int height,
              int strideBytes, int dpiX, int dpiY);

}  // namespace codabar
