// A device context's mapping mode and saved-state depth, which a call that
// draws into it must leave as it found them.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include "zepgdi.h"
#endif

namespace zeptest {

struct DeviceState {
  int mapMode = 0;
  int depth = 0;
  bool operator==(const DeviceState& o) const { return mapMode == o.mapMode && depth == o.depth; }
};

// Reads both without changing either.
inline DeviceState stateOf(HDC dc) {
  DeviceState s;
  s.mapMode = SetMapMode(dc, MM_TEXT);
  SetMapMode(dc, s.mapMode);
  s.depth = SaveDC(dc) - 1;
  RestoreDC(dc, -1);
  return s;
}

}  // namespace zeptest
