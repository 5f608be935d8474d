// The font of the recorded font sequences, with either the platform layer
// or the Windows headers: every LOGFONTA field a value of its own, so that
// a CREATEFONTINDIRECT record shows each field in its place.
#pragma once

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include "zepgdi.h"
#endif

namespace zeptest {

// face is copied with its NUL and zeros after it; the default leaves the
// face name all zeros.
inline LOGFONTA probeFont(LONG height, const char* face = "") {
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = height;
  lf.lfWidth = 7;
  lf.lfEscapement = 2700;
  lf.lfOrientation = 900;
  lf.lfWeight = 700;
  lf.lfItalic = 1;
  lf.lfUnderline = 0;
  lf.lfStrikeOut = 1;
  lf.lfCharSet = 2;
  lf.lfOutPrecision = 3;
  lf.lfClipPrecision = 4;
  lf.lfQuality = 5;
  lf.lfPitchAndFamily = 0x22;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

}  // namespace zeptest
