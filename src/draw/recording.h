// The recording a call draws into, and the drawing objects it owns.
#pragma once

#include "draw/gdi.h"
#include "layout/layout.h"
#include "request/request.h"

namespace zep {

// Every handle the call creates; 0 where the object does not exist.
struct DrawingObjects {
  gdi::PenAndBrush bars{};
  gdi::PenAndBrush back{};  // only with a background colour
  gdi::Font textFont{};
};

struct Recording {
  gdi::Surface dc{};
  DrawingObjects objects;
};

// Starts the recording: into the disk file fileName (made by the output
// stage), or in memory when it is nullptr.  Returns 0 or CBE_NORECORDING.
int openRecording(const char* fileName, Recording& recording);

// Window extent and origin, the background, and the bar pen and brush
// selected for what follows.
void drawFrameAndBackground(Recording& recording, const Request& request, const Layout& layout);

}  // namespace zep
