// The one platform seam: the Windows calls the drawing and delivery code
// makes.  On Windows they are the real API; elsewhere the platform layer
// provides the same names and types.
//
// The recording a call draws into is a Surface, and the pens, brushes and
// fonts made for it are its objects.  On Windows they are the metafile
// context and GDI objects by handle; elsewhere a recording private to the
// call and its objects, which the platform layer records without a handle
// lookup or a lock, as no other thread can know them.  The calls below take
// either; the delivery's device contexts are always handles.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include "zepgdi.h"
#include "zepgdi_recording.h"
#endif

namespace zep::gdi {

using ::CloseMetaFile;
using ::CreateMetaFileA;
using ::DeleteMetaFile;
using ::GetMetaFileBitsEx;
using ::PlayMetaFile;

using ::GetDeviceCaps;
using ::RestoreDC;
using ::SaveDC;
using ::SetMapMode;
using ::SetViewportExtEx;
using ::SetViewportOrgEx;

using ::DeleteObject;

using ::Rectangle;
using ::SetBkMode;
using ::SetTextAlign;
using ::SetTextColor;
using ::TextOutA;

using ::CopyRect;
using ::GlobalAlloc;
using ::GlobalFree;
using ::GlobalLock;
using ::GlobalUnlock;

using ::CloseClipboard;
using ::EmptyClipboard;
using ::OpenClipboard;
using ::SetClipboardData;

using ::CloseHandle;
using ::CreateFileA;
using ::GetFileSize;
using ::GetShortPathNameA;
using ::ReadFile;
using ::WriteFile;

#ifdef _WIN32
using Surface = HDC;
using Pen = HPEN;
using Brush = HBRUSH;
using Font = HFONT;
using Object = HGDIOBJ;

inline Surface OpenRecording(LPCSTR file) { return ::CreateMetaFileA(file); }
inline HMETAFILE CloseRecording(Surface s) { return ::CloseMetaFile(s); }
#else
using Surface = ZepRecording*;
using Pen = ZepRecObject*;
using Brush = ZepRecObject*;
using Font = ZepRecObject*;
using Object = ZepRecObject*;

inline Surface OpenRecording(LPCSTR file) { return ZepRecOpen(file); }
inline HMETAFILE CloseRecording(Surface s) { return ZepRecClose(s); }
// A recording's objects end with it.
inline BOOL DeleteObject(Object) { return TRUE; }

inline int SetBkMode(Surface s, int mode) { return ZepRecSetBkMode(s, mode); }
inline COLORREF SetTextColor(Surface s, COLORREF c) { return ZepRecSetTextColor(s, c); }
inline UINT SetTextAlign(Surface s, UINT align) { return ZepRecSetTextAlign(s, align); }
inline BOOL Rectangle(Surface s, int left, int top, int right, int bottom) {
  return ZepRecRectangle(s, left, top, right, bottom);
}
inline BOOL TextOutA(Surface s, int x, int y, LPCSTR text, int c) {
  return ZepRecTextOut(s, x, y, text, c);
}
#endif

// The drawing makes its objects only to select them at once, and only
// selects or describes the stock objects, so each such group of calls is
// one call of the seam, made on Windows as the real calls in this order:
// CreatePen and CreateBrushIndirect, then SelectObject of the two in the
// order made (SelectNewBrushAndPen the brush first); CreateFontIndirectA,
// then SelectObject of the new font; GetStockObject by number, then
// SelectObject or GetObjectA of it.  Each returns what the objects made or
// the selection give back.
#ifdef _WIN32
struct PenAndBrush {
  Pen pen;
  Brush brush;
};
inline PenAndBrush SelectNewPenAndBrush(Surface s, int style, int width, COLORREF colour,
                                        const LOGBRUSH* brush) {
  PenAndBrush made{};
  made.pen = ::CreatePen(style, width, colour);
  made.brush = ::CreateBrushIndirect(brush);
  ::SelectObject(s, made.pen);
  ::SelectObject(s, made.brush);
  return made;
}
inline PenAndBrush SelectNewBrushAndPen(Surface s, const LOGBRUSH* brush, int style, int width,
                                        COLORREF colour) {
  PenAndBrush made{};
  made.brush = ::CreateBrushIndirect(brush);
  made.pen = ::CreatePen(style, width, colour);
  ::SelectObject(s, made.brush);
  ::SelectObject(s, made.pen);
  return made;
}
inline Font SelectNewFont(Surface s, const LOGFONTA* font) {
  const Font made = ::CreateFontIndirectA(font);
  ::SelectObject(s, made);
  return made;
}
inline Object SelectStockObject(Surface s, int i) { return ::SelectObject(s, ::GetStockObject(i)); }
inline int DescribeStockObject(int i, int c, LPVOID pv) {
  return ::GetObjectA(::GetStockObject(i), c, pv);
}
#else
using PenAndBrush = ZepRecPenAndBrush;
inline PenAndBrush SelectNewPenAndBrush(Surface s, int style, int width, COLORREF colour,
                                        const LOGBRUSH* brush) {
  return ZepRecSelectNewPenAndBrush(s, style, width, colour, brush);
}
inline PenAndBrush SelectNewBrushAndPen(Surface s, const LOGBRUSH* brush, int style, int width,
                                        COLORREF colour) {
  return ZepRecSelectNewBrushAndPen(s, brush, style, width, colour);
}
inline Font SelectNewFont(Surface s, const LOGFONTA* font) { return ZepRecSelectNewFont(s, font); }
inline Object SelectStockObject(Surface s, int i) { return ZepRecSelectStock(s, i); }
inline int DescribeStockObject(int i, int c, LPVOID pv) { return ZepRecDescribeStock(i, c, pv); }
#endif

// The settings the drawing makes together, each pair one call of the seam:
// SetWindowExtEx, then SetWindowOrgEx; SetBkMode, then SetBkColor.  FALSE
// when either fails.
#ifdef _WIN32
inline BOOL SetWindow(Surface s, int extX, int extY, int orgX, int orgY) {
  const BOOL ext = ::SetWindowExtEx(s, extX, extY, nullptr);
  const BOOL org = ::SetWindowOrgEx(s, orgX, orgY, nullptr);
  return ext && org;
}
inline BOOL SetBackground(Surface s, int mode, COLORREF colour) {
  const int modeSet = ::SetBkMode(s, mode);
  const COLORREF colourSet = ::SetBkColor(s, colour);
  return modeSet != 0 && colourSet != CLR_INVALID;
}
#else
inline BOOL SetWindow(Surface s, int extX, int extY, int orgX, int orgY) {
  return ZepRecSetWindow(s, extX, extY, orgX, orgY);
}
inline BOOL SetBackground(Surface s, int mode, COLORREF colour) {
  return ZepRecSetBackground(s, mode, colour);
}
#endif

// Rows of records.  A run of rectangles: the bars of a bar code laid end to
// end along one axis, as ZepRecRectangleRun describes it, each recorded as
// its own Rectangle call (across0 to across1 the other way).  A run of
// characters: TextOutA of each of count characters of text alone, at
// places along a line that start at first and move on by steps[0] and
// steps[1] in turn, as ZepRecCharacterRun describes it.  Each record as its
// own call makes it; the number recorded.
#ifdef _WIN32
struct RunStep {
  int extent;
  int advance;
};
struct Run {
  int alongY;
  int across0, across1;
  int startFirst;
  int start;
  const RunStep* steps;  // by the pair code + 256 gap, less firstPair
  int firstPair;
  const unsigned char* codes;
  int count;
};
inline int RectangleRun(Surface s, const Run& run) {
  int recorded = 0;
  int at = run.start;
  const unsigned char* codes = run.codes;
  for (int i = 0; i < run.count; ++i, codes += 2) {
    const RunStep& step = run.steps[(codes[0] | codes[1] << 8) - run.firstPair];
    const int end = at + step.extent;
    const int first = run.startFirst ? at : end;
    const int second = run.startFirst ? end : at;
    recorded += run.alongY ? ::Rectangle(s, run.across0, first, run.across1, second)
                           : ::Rectangle(s, first, run.across0, second, run.across1);
    at += step.advance;
  }
  return recorded;
}
struct TextRun {
  int alongY;
  int across;
  int first;
  int steps[2];
  const char* text;
  int count;
};
inline int CharacterRun(Surface s, const TextRun& run) {
  int recorded = 0;
  int at = run.first;
  for (int i = 0; i < run.count; ++i) {
    recorded += run.alongY ? ::TextOutA(s, run.across, at, run.text + i, 1)
                           : ::TextOutA(s, at, run.across, run.text + i, 1);
    at += run.steps[i % 2];
  }
  return recorded;
}
#else
using RunStep = ZepRunStep;
using Run = ZepRectangleRun;
inline int RectangleRun(Surface s, const Run& run) { return ZepRecRectangleRun(s, &run); }
using TextRun = ZepCharacterRun;
inline int CharacterRun(Surface s, const TextRun& run) { return ZepRecCharacterRun(s, &run); }
#endif

}  // namespace zep::gdi
