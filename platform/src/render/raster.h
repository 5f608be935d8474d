// The picture's pixels at a resolution, drawn from its records without a
// device: the rectangles filled as whole pixels by the pixel-centre rule
// (each edge e, in pixels, is rounded to ceil(e - 0.5)), the glyphs filled by
// FreeType's one-bit rasteriser, nothing antialiased, so every pixel holds
// one of the picture's colours.  The pixels are palette indices, one byte
// each, while the picture has at most 256 colours, and 0xAARRGGBB past that.
// Rows come in bands of at most kRasterBandBytes, so memory stays bounded
// whatever the size; every band is drawn from the picture read once.
//
// The PNG writer stores these rows; ZPL's graphic fields print them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zepgdi {

constexpr size_t kRasterBandBytes = 4u << 20;

// What the rows hold.
struct RasterFormat {
  int width = 0, height = 0;
  // The colours in order of first use, 0xAARRGGBB with straight alpha: the
  // unpainted area (transparent or white) first when any of it shows.
  std::vector<uint32_t> colours;
  bool trueColour() const { return colours.size() > 256; }
};

// Receives the rows from the top, a band at a time: count rows of width
// pixels from row top, each stride bytes after the one before; one byte a
// pixel (an index into colours) or four (0xAARRGGBB) with true colour.
// false stops the drawing.
class RasterRows {
 public:
  virtual ~RasterRows() = default;
  // Called once, before the first band.
  virtual bool start(const RasterFormat& format) = 0;
  virtual bool band(int top, int count, const uint8_t* pixels, size_t stride) = 0;
};

// Draws the checked records b, n with the frame xExt x yExt (0.01 mm) as
// width x height pixels; transparent: nothing under the picture, else white
// paper.  false when memory runs out or rows stops.
bool drawRaster(const uint8_t* b, size_t n, int32_t xExt, int32_t yExt, int width, int height,
                bool transparent, RasterRows& rows);

}  // namespace zepgdi
