// The few things the delivery contract suite needs from its build, so that
// one source runs natively (our platform layer) and as a Windows program
// under the real API (Wine):
//
//   Scratch         a fresh folder, removed afterwards; file and folder names in
//                   it; fileExists, readFileBytes, writeFileBytes, processObjects
//                   (host.h, which the golden suite shares)
//   Canvas          a raster device of a given size in pixels at 2 pixels per
//                   millimetre, filled with one colour, whose pixels the test
//                   reads; optionally reporting 0 for one of HORZRES,
//                   HORZSIZE, VERTRES, VERTSIZE
//   Census          what the library made since reset() and still holds, what
//                   it handed to the clipboard, how many of each kind it made
//   ClipboardHolder another thread holding the clipboard open
//   emptyClipboard, putText
//
// The Census counts only the library's own objects: under Windows it bends
// the DLL's imports (gdi_census.h); natively it counts the calls through
// the platform layer's seam and compares the layer's live objects with
// those at reset().
#pragma once

#include "host.h"
#include "zepcbr32.h"

#ifdef _WIN32
#include "shim_windows.h"
#else
#include "shim_native.h"
#endif
