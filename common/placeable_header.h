// The 22-byte placeable metafile header, written in front of a Windows
// metafile: the library's own CBO_FILE output and the platform layer's
// render calls both write it with this one function.  It is a header of
// its own because the two share no library: the Windows DLL has no
// platform layer, and the platform layer includes nothing of the library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zep_common {

constexpr size_t kPlaceableHeaderSize = 22;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint16_t kPlaceableUnitsPerInch = 2540;  // one logical unit is 0.01 mm

// Writes the header for a picture of xExt by yExt hundredths of a
// millimetre into out, little-endian: key, handle 0, bounding box
// (0, 0)-(xExt, yExt) as their low 16 bits, 2540 units per inch, reserved 0,
// and the XOR of the ten words before the checksum.
inline void writePlaceableHeader(int32_t xExt, int32_t yExt, uint8_t out[kPlaceableHeaderSize]) {
  const uint16_t words[10] = {
      static_cast<uint16_t>(kPlaceableKey & 0xFFFF),
      static_cast<uint16_t>(kPlaceableKey >> 16),
      0,  // metafile handle
      0,  // left
      0,  // top
      static_cast<uint16_t>(static_cast<uint32_t>(xExt) & 0xFFFF),
      static_cast<uint16_t>(static_cast<uint32_t>(yExt) & 0xFFFF),
      kPlaceableUnitsPerInch,
      0,  // reserved, low word
      0,  // reserved, high word
  };
  uint16_t checksum = 0;
  for (size_t i = 0; i < 10; ++i) {
    out[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    checksum = static_cast<uint16_t>(checksum ^ words[i]);
  }
  out[20] = static_cast<uint8_t>(checksum & 0xFF);
  out[21] = static_cast<uint8_t>(checksum >> 8);
}

}  // namespace zep_common
