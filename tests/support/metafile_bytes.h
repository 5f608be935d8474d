// The bytes of a metafile handle, with either the platform layer or the
// Windows headers.
#pragma once

#include <cstdint>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include "zepgdi.h"
#endif

namespace zeptest {

// Empty when the handle holds nothing or the copy comes back short.
inline std::vector<uint8_t> metafileBytes(HMETAFILE mf) {
  const UINT size = GetMetaFileBitsEx(mf, 0, nullptr);
  std::vector<uint8_t> bytes(size);
  if (size != 0 && GetMetaFileBitsEx(mf, size, bytes.data()) != size) bytes.clear();
  return bytes;
}

}  // namespace zeptest
