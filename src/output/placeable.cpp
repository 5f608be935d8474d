/*
 * Returns the shared writer's header as an array; the assertion matters because the writer
 * receives a pointer without a length.
 */
#include "output/placeable.h"

#include "placeable_header.h"

namespace zep {

static_assert(kPlaceableHeaderSize == zep_common::kPlaceableHeaderSize,
              "one placeable header size");

std::array<uint8_t, kPlaceableHeaderSize> placeableHeader(int32_t xExt, int32_t yExt) {
  std::array<uint8_t, kPlaceableHeaderSize> bytes{};
  zep_common::writePlaceableHeader(xExt, yExt, bytes.data());
  return bytes;
}

}  // namespace zep
