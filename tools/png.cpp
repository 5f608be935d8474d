// PNG writing with zlib.  A bar code's rows repeat along the bars, so every
// row after the first is stored with the "Up" filter (the difference to the
// row above), which is mostly zeros, and deflated with run-length matching;
// that is several times faster than a general writer's adaptive filtering
// and compresses bar codes as well.
#include "png.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace codabar {
namespace {

void put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
  put32(out, static_cast<uint32_t>(crc));
}

uint8_t unpremultiply(uint32_t channel, uint32_t alpha) {
  return static_cast<uint8_t>(alpha == 0 ? 0 : (channel * 255 + alpha / 2) / alpha);
}

}  // namespace

bool writePng(const std::string& path, const uint32_t* pixels, int width, int height,
              int strideBytes, int dpiX, int dpiY) {
  if (pixels == nullptr || width <= 0 || height <= 0) return false;
  const auto row = [&](int y) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                             static_cast<size_t>(y) * strideBytes);
  };
  bool opaque = true;
  for (int y = 0; y < height && opaque; ++y)
    for (int x = 0; x < width; ++x)
      if (row(y)[x] >> 24 != 0xFF) {
        opaque = false;
        break;
      }
  const size_t channels = opaque ? 3 : 4;
  const size_t rowBytes = channels * static_cast<size_t>(width);

  // The filtered image: a filter byte, then the row.
  std::vector<uint8_t> raw((rowBytes + 1) * static_cast<size_t>(height));
  std::vector<uint8_t> previous(rowBytes), current(rowBytes);
  for (int y = 0; y < height; ++y) {
    const uint32_t* source = row(y);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = source[x], a = p >> 24;
      uint8_t* out = &current[channels * static_cast<size_t>(x)];
      if (opaque) {
        out[0] = static_cast<uint8_t>(p >> 16);
        out[1] = static_cast<uint8_t>(p >> 8);
        out[2] = static_cast<uint8_t>(p);
      } else {
        out[0] = unpremultiply(p >> 16 & 0xFF, a);
        out[1] = unpremultiply(p >> 8 & 0xFF, a);
        out[2] = unpremultiply(p & 0xFF, a);
        out[3] = static_cast<uint8_t>(a);
      }
    }
    uint8_t* line = &raw[(rowBytes + 1) * static_cast<size_t>(y)];
    line[0] = y == 0 ? 0 : 2;  // None for the first row, Up after it
    for (size_t i = 0; i < rowBytes; ++i)
      line[1 + i] = static_cast<uint8_t>(current[i] - (y == 0 ? 0 : previous[i]));
    previous.swap(current);
  }

  // Run-length matching suits rows of zeros and bar edges, and is fast.
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return false;
  std::vector<uint8_t> packed(deflateBound(&z, static_cast<uLong>(raw.size())));
  z.next_in = raw.data();
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  const int status = deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  deflateEnd(&z);
  if (status != Z_STREAM_END) return false;

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> header;
  put32(header, static_cast<uint32_t>(width));
  put32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, static_cast<uint8_t>(opaque ? 2 : 6), 0, 0, 0});
  chunk(png, "IHDR", header);
  std::vector<uint8_t> resolution;  // pixels per metre
  put32(resolution, static_cast<uint32_t>(std::lround(dpiX / 0.0254)));
  put32(resolution, static_cast<uint32_t>(std::lround(dpiY / 0.0254)));
  resolution.push_back(1);
  chunk(png, "pHYs", resolution);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", {});

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace codabar
