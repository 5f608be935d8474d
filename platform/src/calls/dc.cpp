// The device-context calls: each finds the context by handle with its lock
// held and hands the work to the recorder or to the device.
#include <algorithm>
#include <cmath>

#include "calls/contexts.h"
#include "devices/device.h"
#include "recorder/recorder.h"
#include "records/numbers.h"
#include "records/reading.h"
#include "system/faults.h"

namespace zepgdi {
namespace {

constexpr double kPointsPerMm100 = 72.0 / 2540.0;  // vector device unit

Recording& recordingOf(Context& c) { return static_cast<Recording&>(c); }
Device& deviceOf(Context& c) { return static_cast<Device&>(c); }

bool isoOrAniso(const DcState& s) {
  return s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC;
}

// The window's or viewport's origin or extent.
struct Pair {
  LONG& x;
  LONG& y;
};
Pair pairOf(DcState& s, bool extent, bool viewport) {
  if (viewport) return extent ? Pair{s.vpExtX, s.vpExtY} : Pair{s.vpOrgX, s.vpOrgY};
  return extent ? Pair{s.winExtX, s.winExtY} : Pair{s.winOrgX, s.winOrgY};
}

// Sets a point or extent pair of the state, reporting the previous values.
template <typename Out>
void swapPair(Pair pair, int x, int y, Out* previous) {
  if (previous != nullptr) *previous = Out{pair.x, pair.y};
  pair.x = x;
  pair.y = y;
}

template <typename Out>
BOOL setPair(HDC hdc, uint16_t function, bool extent, bool viewport, int x, int y, Out* previous) {
  ContextLock c(hdc);
  if (!c) return FALSE;
  DcState& s = c->state;
  const Pair pair = pairOf(s, extent, viewport);
  if (c->recording()) {
    if (!recordPair(recordingOf(*c), function, x, y)) return FALSE;
  } else if (extent && (!isoOrAniso(s) || x == 0 || y == 0)) {
    // Extents only count in the two scalable modes; elsewhere the call
    // succeeds and changes nothing.
    if (x == 0 || y == 0) return FALSE;
    if (previous != nullptr) *previous = Out{pair.x, pair.y};
    return TRUE;
  }
  swapPair(pair, x, y, previous);
  return TRUE;
}

// A state setter: records one or two words on a recording and returns 1
// there, the previous value elsewhere.
template <typename T>
T setState(HDC hdc, uint16_t function, uint32_t words, uint32_t value, T DcState::*field,
           T failure) {
  ContextLock c(hdc);
  if (!c) return failure;
  const T previous = c->state.*field;
  c->state.*field = static_cast<T>(value);
  if (!c->recording()) return previous;
  return recordValue(recordingOf(*c), function, words, value) ? static_cast<T>(1) : failure;
}

// Records the selection in a recording, under the object's lock, so that a
// deletion comes wholly before or after; a device records nothing.
bool recordedIn(Context& c, GdiObject& o) {
  return !c.recording() || recordSelection(recordingOf(c), o);
}

// Puts o in the locked context's selection of its kind, then gives the
// context's lock back and the replaced object's use (the object may go
// then); the replaced object's handle.
HGDIOBJ swapSelection(ContextLock& c, GdiObject* o) {
  GdiObject*& selected = c->state.selectionFor(o->kind);
  GdiObject* previous = selected;
  selected = o;
  c.release();
  const HGDIOBJ handle = previous->handle.load(std::memory_order_relaxed);
  release(*previous);
  return handle;
}

HDC publishDevice(Device* d) { return d != nullptr ? publish(d) : 0; }

}  // namespace

HGDIOBJ selectHeld(HDC hdc, GdiObject* o) {
  ContextLock c(hdc);
  bool recorded = false;
  if (c) {
    SpinGuard guard = guardOf(*o);
    recorded = recordedIn(*c, *o);
  }
  if (!recorded) {
    c.release();
    release(*o);
    return 0;
  }
  return swapSelection(c, o);
}

bool takeSelection(HDC hdc, GdiObject* selection[3]) {
  ContextLock c(hdc);
  if (!c) return false;
  selection[0] = c->state.pen;
  selection[1] = c->state.brush;
  selection[2] = c->state.font;
  for (int i = 0; i < 3; ++i) retain(*selection[i]);
  return true;
}

}  // namespace zepgdi

using namespace zepgdi;

extern "C" {

HGDIOBJ ZepSelectObject(HDC hdc, HGDIOBJ h) {
  if (faultFor(Call::SelectObject)) return 0;
  GdiObject* o = lookupGdi(h);
  if (o == nullptr) return 0;
  ContextLock c(hdc);
  if (!c) return 0;
  {
    // An object deleted meanwhile, or one whose handle went to another
    // object, is never selected: the use is taken with the check that h is
    // still the undeleted object's handle.
    SpinGuard guard = guardOf(*o);
    if (!o->permanent && !liveAs(*o, h)) return 0;
    if (!recordedIn(*c, *o)) return 0;
    if (!o->permanent) ++o->uses;
  }
  return swapSelection(c, o);
}

BOOL ZepSetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return setPair(hdc, kMetaSetWindowExt, true, false, x, y, lpsz);
}

BOOL ZepSetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return setPair(hdc, kMetaSetWindowOrg, false, false, x, y, lppt);
}

BOOL ZepSetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return setPair(hdc, kMetaSetViewportExt, true, true, x, y, lpsz);
}

BOOL ZepSetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return setPair(hdc, kMetaSetViewportOrg, false, true, x, y, lppt);
}

int ZepSetMapMode(HDC hdc, int iMode) {
  if (iMode < MM_TEXT || iMode > MM_ANISOTROPIC) return 0;
  ContextLock c(hdc);
  if (!c) return 0;
  DcState& s = c->state;
  const int previous = s.mapMode;
  s.mapMode = iMode;
  if (!isoOrAniso(s)) {
    // The fixed modes bring their own scale; the extents start again from
    // one to one when a scalable mode follows.
    s.winExtX = s.winExtY = s.vpExtX = s.vpExtY = 1;
  }
  if (!c->recording()) return previous;
  return recordValue(recordingOf(*c), kMetaSetMapMode, 1, static_cast<uint32_t>(iMode)) ? 1 : 0;
}

int ZepSaveDC(HDC hdc) {
  if (faultFor(Call::SaveDC)) return 0;
  ContextLock c(hdc);
  if (!c || c->saved.size() >= ZEP_MAX_SAVED_STATES) return 0;
  try {
    c->saved.push_back(c->state);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  retain(*c->state.pen);
  retain(*c->state.brush);
  retain(*c->state.font);
  if (!c->recording()) return static_cast<int>(c->saved.size());
  // A recording answers 1 whatever the depth, as the real GDI does.
  return recordSaveDc(recordingOf(*c)) ? 1 : 0;
}

BOOL ZepRestoreDC(HDC hdc, int nSavedDC) {
  ReleaseList released;
  ContextLock c(hdc);
  if (!c) return FALSE;
  const size_t depth = c->saved.size();
  const size_t level = restoredLevel(nSavedDC, depth);
  const bool valid = level != 0;
  if (c->recording()) {
    // Recorded as asked, and TRUE, whatever the level, as the real GDI
    // does; the recording's own state follows a level it has.
    if (!recordRestoreDc(recordingOf(*c), nSavedDC)) return FALSE;
    if (!valid) return TRUE;
  } else if (!valid) {
    return FALSE;
  }
  released.addState(c->state);
  for (size_t i = level; i < depth; ++i) released.addState(c->saved[i]);
  c->state = c->saved[level - 1];  // its uses pass to the current state
  c->saved.resize(level - 1);
  c.release();
  released.releaseAll();
  return TRUE;
}

int ZepGetDeviceCaps(HDC hdc, int index) {
  if (faultFor(Call::GetDeviceCaps, index)) return 0;
  ContextLock c(hdc);
  if (!c) return 0;
  if (c->recording()) return index == TECHNOLOGY ? DT_METAFILE : 0;
  return deviceCaps(deviceOf(*c), index);
}

BOOL ZepDeleteDC(HDC hdc) {
  ReleaseList released;
  ContextLock c(hdc);
  if (!c) return FALSE;
  Context& context = *c;
  // A recording is discarded, as the real GDI does.
  const bool ok = context.recording() ? (discardRecording(recordingOf(context), released), true)
                                      : closeDevice(deviceOf(context), released);
  c.release();
  released.releaseAll();
  retire(&context);
  return ok ? TRUE : FALSE;
}

int ZepSetBkMode(HDC hdc, int mode) {
  if (!bkModeKnown(mode)) return 0;
  return setState<int>(hdc, kMetaSetBkMode, 1, static_cast<uint32_t>(mode), &DcState::bkMode, 0);
}

COLORREF ZepSetBkColor(HDC hdc, COLORREF color) {
  return setState<COLORREF>(hdc, kMetaSetBkColor, 2, color, &DcState::bkColor, CLR_INVALID);
}

COLORREF ZepSetTextColor(HDC hdc, COLORREF color) {
  return setState<COLORREF>(hdc, kMetaSetTextColor, 2, color, &DcState::textColor, CLR_INVALID);
}

UINT ZepSetTextAlign(HDC hdc, UINT align) {
  return setState<UINT>(hdc, kMetaSetTextAlign, 2, align, &DcState::textAlign, GDI_ERROR);
}

BOOL ZepRectangle(HDC hdc, int left, int top, int right, int bottom) {
  if (faultFor(Call::Rectangle)) return FALSE;
  ContextLock c(hdc);
  if (!c) return FALSE;
  if (c->recording()) return recordRectangle(recordingOf(*c), left, top, right, bottom);
  drawRectangle(deviceOf(*c), left, top, right, bottom);
  return TRUE;
}

BOOL ZepTextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  if (faultFor(Call::TextOutA)) return FALSE;
  if (c < 0 || c > kMaxTextBytes || (c > 0 && lpString == nullptr)) return FALSE;
  ContextLock context(hdc);
  if (!context) return FALSE;
  if (context->recording()) {
    Recording& r = recordingOf(*context);
    return c == 1 ? recordCharacter(r, x, y, lpString[0])
                  : recordText(r, x, y, lpString, static_cast<uint32_t>(c));
  }
  return c == 0 || drawText(deviceOf(*context), x, y, lpString, c) ? TRUE : FALSE;
}

BOOL ZepCopyRect(LPRECT lprcDst, const RECT* lprcSrc) {
  if (lprcDst == nullptr || lprcSrc == nullptr) return FALSE;
  *lprcDst = *lprcSrc;
  return TRUE;
}

HDC ZepCreateRasterDC(int widthPx, int heightPx, int widthMm, int heightMm, DWORD argbFill) {
  if (widthPx < 0 || heightPx < 0 || widthMm < 0 || heightMm < 0) return 0;
  std::unique_ptr<Canvas> canvas;
  try {
    canvas = Canvas::createRaster(widthPx, heightPx, argbFill);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!canvas) return 0;
  Device* d = newDevice(DcType::Raster, std::move(canvas));
  if (d == nullptr) return 0;
  setDeviceSize(*d, widthPx, heightPx, widthMm, heightMm);
  return publishDevice(d);
}

HDC ZepCreateVectorDC(int kind, LPCSTR path, int widthMm100, int heightMm100) {
  if ((kind != ZEP_VECTOR_SVG && kind != ZEP_VECTOR_PDF) || path == nullptr || widthMm100 < 0 ||
      heightMm100 < 0) {
    return 0;
  }
  std::unique_ptr<Canvas> canvas;
  try {
    canvas = Canvas::createVector(kind == ZEP_VECTOR_SVG ? CanvasKind::Svg : CanvasKind::Pdf, path,
                                  widthMm100, heightMm100, kPointsPerMm100);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!canvas) return 0;
  Device* d = newDevice(DcType::Vector, std::move(canvas));
  if (d == nullptr) return 0;
  // Whole millimetres rounded up, so that there are exactly 100 units per
  // millimetre.
  d->horzSize = static_cast<int>((static_cast<long>(widthMm100) + 99) / 100);
  d->vertSize = static_cast<int>((static_cast<long>(heightMm100) + 99) / 100);
  d->horzRes = d->horzSize * 100;
  d->vertRes = d->vertSize * 100;
  d->logPixelsX = d->logPixelsY = 2540;
  return publishDevice(d);
}

const DWORD* ZepGetRasterPixels(HDC hdc, int* width, int* height, int* strideBytes) {
  ContextLock c(hdc);
  if (!c || c->type != DcType::Raster) return nullptr;
  return deviceOf(*c).canvas->pixels(width, height, strideBytes);
}

BOOL ZepWriteRasterPng(HDC hdc, LPCSTR path) {
  if (path == nullptr) return FALSE;
  ContextLock c(hdc);
  if (!c || c->type != DcType::Raster) return FALSE;
  try {
    return deviceOf(*c).canvas->writePng(path) ? TRUE : FALSE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

}  // extern "C"
