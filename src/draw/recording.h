// The recording a call draws into, and the drawing objects it owns.
#pragma once

#include <array>
#include <cstddef>

#include "draw/gdi.h"
#include "layout/layout.h"
#include "request/request.h"

namespace zep {

constexpr size_t kFileNameSize = 260;

// Every handle the call creates; 0 where the object does not exist.
struct DrawingObjects {
  HPEN barPen = 0;
  HBRUSH barBrush = 0;
  HPEN backPen = 0;  // only with a background colour
  HBRUSH backBrush = 0;
  HFONT textFont = 0;
  HGDIOBJ systemFont = 0;  // stock: never deleted
};

struct Recording {
  HDC dc = 0;
  bool onDisk = false;
  std::array<char, kFileNameSize> fileName{};  // short path form, for a disk recording
  DrawingObjects objects;
};

// Starts the recording: on disk under the short form of achFile for
// CBO_FILE, in memory otherwise.  Returns 0, CBE_FILENAME or
// CBE_NORECORDING.
int openRecording(const Request& request, const BARCODEPARAMS& params, Recording& recording);

// Window extent and origin, the background, and the bar pen and brush
// selected for what follows.
void drawFrameAndBackground(Recording& recording, const Request& request, const Layout& layout);

}  // namespace zep
