// What the fuzz targets share: a hard check that names the broken
// invariant and aborts (so libFuzzer and the corpus replay both stop on it),
// a per-process scratch folder, and the bytes of a metafile handle.
#pragma once

#include <stdlib.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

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

// A fresh folder under the system's temporary directory for this process,
// removed when the process ends normally.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zepfuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

  // Removes everything inside the folder but keep.
  void clearExcept(const std::vector<std::string>& keep) const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ec)) {
      bool kept = false;
      for (const auto& k : keep) kept = kept || entry.path().filename() == k;
      if (!kept) std::filesystem::remove_all(entry.path(), ec);
    }
  }

 private:
  std::filesystem::path path_;
};

inline std::vector<uint8_t> metafileBytes(HMETAFILE mf) {
  const UINT size = GetMetaFileBitsEx(mf, 0, nullptr);
  std::vector<uint8_t> bytes(size);
  if (size != 0) GetMetaFileBitsEx(mf, size, bytes.data());
  return bytes;
}

inline bool readWholeFile(const std::string& name, std::vector<uint8_t>& out) {
  out.clear();
  FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return false;
  uint8_t buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    out.insert(out.end(), buffer, buffer + got);
  std::fclose(f);
  return true;
}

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
