// Helpers of the reliability tests: the clipboard's picture and a device's
// state.  Requests, pictures and scratch folders come from tests/support.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "../support/device_state.h"
#include "../support/picture.h"
#include "../support/records.h"
#include "../support/temp_dir.h"
#include "../support/wmf_check.h"
#include "zepcbr32.h"
#include "zepgdi.h"

namespace zeptest {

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

}  // namespace zeptest
