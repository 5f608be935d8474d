// What the fuzz targets share: a hard check that names the broken
// invariant and aborts (so libFuzzer and the corpus replay both stop on it),
// a per-process scratch folder, and a hash of a raster's pixels.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "../support/temp_dir.h"
#include "zepgdi.h"

namespace zepfuzz {

[[noreturn]] inline void failCheck(const char* file, int line, const char* what, const char* format,
                                   ...) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n  ", file, line, what);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace zepfuzz

// CHECK(condition, printf-style context)
#define ZEP_CHECK(cond, ...)                                                   \
  do {                                                                         \
    if (!(cond)) ::zepfuzz::failCheck(__FILE__, __LINE__, #cond, __VA_ARGS__); \
  } while (0)

namespace zepfuzz {

// The scratch folder of this process, removed when the process ends
// normally; the process stops when it cannot be made.
class ScratchFolder : public zeptest::TempDir {
 public:
  ScratchFolder() {
    if (!ok()) {
      std::perror("mkdtemp");
      std::abort();
    }
  }

  // Removes everything inside the folder but keep.
  void clearExcept(const std::vector<std::string>& keep) const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path(), ec)) {
      bool kept = false;
      for (const auto& k : keep) kept = kept || entry.path().filename() == k;
      if (!kept) std::filesystem::remove_all(entry.path(), ec);
    }
  }
};

// FNV-1a over a raster device's pixels: enough to see whether anything was drawn.
inline uint64_t pixelHash(HDC dc) {
  int w = 0, h = 0, stride = 0;
  const DWORD* pixels = ZepGetRasterPixels(dc, &w, &h, &stride);
  uint64_t hash = 1469598103934665603ull;
  if (pixels == nullptr) return 0;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * stride;
    for (int i = 0; i < w * 4; ++i) hash = (hash ^ row[i]) * 1099511628211ull;
  }
  return hash;
}

}  // namespace zepfuzz
