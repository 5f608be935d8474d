// The 22-byte placeable metafile header written in front of a disk metafile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "zepcbr32.h"

namespace zep {

constexpr size_t kPlaceableHeaderSize = ZEP_PLACEABLE_HEADER_SIZE;

// Header for a picture of xExt by yExt hundredths of a millimetre: bounding
// box (0, 0)-(xExt, yExt) in low 16 bits, 2540 units per inch, checksum.
std::array<uint8_t, kPlaceableHeaderSize> placeableHeader(int32_t xExt, int32_t yExt);

}  // namespace zep
