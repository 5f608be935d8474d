// Helpers of the reliability tests: requests, a scratch folder, the
// clipboard's picture and a device's state.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../fuzz/wmf_check.h"
#include "zepcbr32.h"
#include "zepgdi.h"

namespace zeprel {

inline BARCODEPARAMS request(const std::string& message = "A1234B") {
  BARCODEPARAMS p;
  std::memset(&p, 0, sizeof p);
  p.lMsgLen = static_cast<int32_t>(message.size());
  std::memcpy(p.achMsg, message.data(), message.size());
  std::memcpy(p.achFont, "Arial", 5);
  p.lOutput = CBO_HANDLE;
  return p;
}

inline void setFileName(BARCODEPARAMS& p, const std::string& name) {
  std::memset(p.achFile, 0, sizeof p.achFile);
  std::memcpy(p.achFile, name.data(), std::min(name.size(), sizeof p.achFile));
}

inline METAFILEPICT sentinel() {
  METAFILEPICT m;
  m.mm = 0x0BADF00D;
  m.xExt = -1;
  m.yExt = 0x7FFFFFFF;
  m.hMF = 0xDEADBEEFu;
  return m;
}

inline bool samePicture(const METAFILEPICT& a, const METAFILEPICT& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

inline std::vector<uint8_t> metafileBytes(HMETAFILE mf) {
  const UINT size = GetMetaFileBitsEx(mf, 0, nullptr);
  std::vector<uint8_t> bytes(size);
  if (size != 0) GetMetaFileBitsEx(mf, size, bytes.data());
  return bytes;
}

inline std::vector<uint8_t> fileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The request drawn to a handle: code, picture record and bytes.
struct Reference {
  int code = -1;
  METAFILEPICT picture{};
  std::vector<uint8_t> bytes;
};

inline Reference drawToHandle(BARCODEPARAMS p) {
  p.lOutput = CBO_HANDLE;
  Reference r;
  r.code = ZEPCODABAR(&p, &r.picture);
  if (r.code == CBE_OK) {
    r.bytes = metafileBytes(r.picture.hMF);
    DeleteMetaFile(r.picture.hMF);
  }
  return r;
}

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zeprel-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// What the clipboard holds in CF_METAFILEPICT: the block, its 32 bytes and
// the bytes of the metafile inside.
struct ClipboardPicture {
  bool present = false;
  HANDLE block = 0;
  SIZE_T blockSize = 0;
  std::vector<uint8_t> blockBytes;
  std::vector<uint8_t> metafile;
};

// Reads the clipboard; false when it cannot be opened.
inline bool readClipboard(ClipboardPicture& out) {
  out = ClipboardPicture{};
  if (!OpenClipboard(0)) return false;
  out.block = GetClipboardData(CF_METAFILEPICT);
  if (out.block != 0) {
    out.present = true;
    out.blockSize = GlobalSize(out.block);
    if (const auto* bytes = static_cast<const uint8_t*>(GlobalLock(out.block))) {
      out.blockBytes.assign(bytes, bytes + out.blockSize);
      GlobalUnlock(out.block);
    }
    if (out.blockBytes.size() >= 16) {
      HMETAFILE mf;
      std::memcpy(&mf, out.blockBytes.data() + 12, sizeof mf);
      out.metafile = metafileBytes(mf);
    }
  }
  CloseClipboard();
  return true;
}

// Whether a clipboard picture is whole: a 32-byte block of mm 8, the frame
// and a metafile handle, 16 zero bytes, and a well-formed metafile of that
// frame behind the handle.
inline ::testing::AssertionResult isWholePicture(const ClipboardPicture& c) {
  if (!c.present) return ::testing::AssertionFailure() << "no CF_METAFILEPICT data";
  if (c.blockSize != 32 || c.blockBytes.size() != 32)
    return ::testing::AssertionFailure() << "block of " << c.blockSize << " bytes";
  int32_t fields[4];
  std::memcpy(fields, c.blockBytes.data(), sizeof fields);
  if (fields[0] != MM_ANISOTROPIC) return ::testing::AssertionFailure() << "mm " << fields[0];
  for (size_t i = 16; i < 32; ++i)
    if (c.blockBytes[i] != 0) return ::testing::AssertionFailure() << "byte " << i << " not 0";
  const zepcheck::WmfFacts facts = zepcheck::checkWmf(c.metafile);
  if (!facts.ok) return ::testing::AssertionFailure() << "metafile: " << facts.error;
  if (facts.windowExtX != fields[1] || facts.windowExtY != -fields[2])
    return ::testing::AssertionFailure()
           << "window extent " << facts.windowExtX << " x " << facts.windowExtY << ", block "
           << fields[1] << " x " << fields[2];
  return ::testing::AssertionSuccess();
}

struct DeviceState {
  int mapMode = 0;
  int depth = 0;
  bool operator==(const DeviceState& o) const { return mapMode == o.mapMode && depth == o.depth; }
};

inline DeviceState stateOf(HDC dc) {
  DeviceState s;
  s.mapMode = SetMapMode(dc, MM_TEXT);
  SetMapMode(dc, s.mapMode);
  s.depth = SaveDC(dc) - 1;
  RestoreDC(dc, -1);
  return s;
}

inline std::vector<DWORD> pixelsOf(HDC dc) {
  int w = 0, h = 0, stride = 0;
  const DWORD* p = ZepGetRasterPixels(dc, &w, &h, &stride);
  std::vector<DWORD> out;
  if (p == nullptr) return out;
  for (int y = 0; y < h; ++y) {
    const DWORD* row = reinterpret_cast<const DWORD*>(reinterpret_cast<const uint8_t*>(p) +
                                                      static_cast<size_t>(y) * stride);
    out.insert(out.end(), row, row + w);
  }
  return out;
}

}  // namespace zeprel
