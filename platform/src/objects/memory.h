// Global memory blocks, shared with the clipboard that owns some of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "objects/handles.h"

namespace zepgdi {

// Its fields are set and read under its lock (see Held).
struct GlobalBlock : Object {
  using Object::Object;
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
  int locks = 0;
  uint32_t liveUnder = 0;  // its handle while allocated, else 0
};

bool freeGlobal(HGLOBAL h);  // false for a handle that is no block

}  // namespace zepgdi
