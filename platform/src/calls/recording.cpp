// The calls of a recording private to its caller: the recorder reached by
// pointer, without a handle lookup or a lock, as no other thread can know
// the recording or its objects.  Each call fails where its handle
// counterpart fails, the fault plan's included.
#include "objects/objects.h"
#include "recorder/recorder.h"
#include "recorder/rows.h"
#include "records/numbers.h"
#include "system/faults.h"
#include "zepgdi_recording.h"

namespace zepgdi {
namespace {

Recording& recordingOf(ZepRecording* r) { return *reinterpret_cast<Recording*>(r); }
PrivateObject* objectOf(ZepRecObject* o) { return reinterpret_cast<PrivateObject*>(o); }
const PrivateObject* objectOf(const ZepRecObject* o) {
  return reinterpret_cast<const PrivateObject*>(o);
}
ZepRecObject* handOut(PrivateObject* o) { return reinterpret_cast<ZepRecObject*>(o); }

// The work of CreatePen, CreateBrushIndirect and CreateFontIndirectA: a
// new object of the recording, nullptr when the call would fail.
PrivateObject* makePen(ZepRecording* r, int iStyle, int cWidth, COLORREF color) {
  if (faultFor(Call::CreatePen) || !penStyleKnown(iStyle)) return nullptr;
  return makePrivateObject(recordingOf(r), Kind::Pen, [=](Description& d) {
    describePen(d, static_cast<UINT>(iStyle), cWidth, color);
  });
}
PrivateObject* makeBrush(ZepRecording* r, const LOGBRUSH* plbrush) {
  if (faultFor(Call::CreateBrushIndirect) || plbrush == nullptr ||
      !brushStyleKnown(plbrush->lbStyle)) {
    return nullptr;
  }
  return makePrivateObject(recordingOf(r), Kind::Brush,
                           [plbrush](Description& d) { describeBrush(d, *plbrush); });
}
PrivateObject* makeFont(ZepRecording* r, const LOGFONTA* lplf) {
  if (faultFor(Call::CreateFontIndirectA) || lplf == nullptr) return nullptr;
  return makePrivateObject(recordingOf(r), Kind::Font,
                           [lplf](Description& d) { describeFont(d, *lplf); });
}

// SelectObject's work: the object replaced, nullptr when nothing was
// selected (no object, or the records could not be made).
PrivateObject* select(ZepRecording* r, PrivateObject* o) {
  if (faultFor(Call::SelectObject) || o == nullptr) return nullptr;
  return selectPrivate(recordingOf(r), *o);
}

// GetObjectA's work: 0 for no object.
int describe(const PrivateObject* o, int c, LPVOID pv) {
  if (faultFor(Call::GetObjectA) || o == nullptr) return 0;
  return describeObject(o->kind, o->d, c, pv);
}

// SelectObject of o, which the recording has just made (nullptr when it
// could not be) of kind kKind.
template <Kind kKind>
void selectMade(ZepRecording* r, PrivateObject* o) {
  if (faultFor(Call::SelectObject) || o == nullptr) return;
  if (selectFirst(recordingOf(r), *o, kKind)) replaceSelected(recordingOf(r), *o, kKind);
}

// CreatePen and CreateBrushIndirect, then SelectObject of the two, in the
// order made: the brush first for kBrushFirst, else the pen.
template <bool kBrushFirst>
ZepRecPenAndBrush selectNewPenAndBrush(ZepRecording* r, int iStyle, int cWidth, COLORREF color,
                                       const LOGBRUSH* plbrush) {
  PrivateObject* pen = nullptr;
  PrivateObject* brush = nullptr;
  if constexpr (kBrushFirst) {
    brush = makeBrush(r, plbrush);
    pen = makePen(r, iStyle, cWidth, color);
    selectMade<Kind::Brush>(r, brush);
    selectMade<Kind::Pen>(r, pen);
  } else {
    pen = makePen(r, iStyle, cWidth, color);
    brush = makeBrush(r, plbrush);
    selectMade<Kind::Pen>(r, pen);
    selectMade<Kind::Brush>(r, brush);
  }
  return ZepRecPenAndBrush{handOut(pen), handOut(brush)};
}

// The stock object of that number as private recordings select it; a
// stock object is never written through what a caller is handed.
PrivateObject* stock(int i) { return const_cast<PrivateObject*>(privateStockObject(i)); }

// A state setter's record.  A private recording keeps no state but its
// selections: nothing reads the rest (the records are the picture).
template <typename T>
T setState(ZepRecording* r, uint16_t function, uint32_t words, uint32_t value, T failure) {
  return recordValue(recordingOf(r), function, words, value) ? static_cast<T>(1) : failure;
}

}  // namespace
}  // namespace zepgdi

using namespace zepgdi;

extern "C" {

ZepRecording* ZepRecOpen(LPCSTR pszFile) {
  if (faultFor(Call::CreateMetaFileA)) return nullptr;
  return reinterpret_cast<ZepRecording*>(openRecording(pszFile, true));
}

HMETAFILE ZepRecClose(ZepRecording* r) { return closePrivateRecording(recordingOf(r)); }

BOOL ZepRecSetWindowExt(ZepRecording* r, int x, int y) {
  return recordPair(recordingOf(r), kMetaSetWindowExt, x, y) ? TRUE : FALSE;
}

BOOL ZepRecSetWindowOrg(ZepRecording* r, int x, int y) {
  return recordPair(recordingOf(r), kMetaSetWindowOrg, x, y) ? TRUE : FALSE;
}

// Two records of the room kept after the records: room made once, after
// both.
BOOL ZepRecSetWindow(ZepRecording* r, int extX, int extY, int orgX, int orgY) {
  RecordWriter& w = recordingOf(r).writer;
  putPair(w, kMetaSetWindowExt, extX, extY);
  putPair(w, kMetaSetWindowOrg, orgX, orgY);
  return w.made() ? TRUE : FALSE;
}

int ZepRecSetBkMode(ZepRecording* r, int mode) {
  if (!bkModeKnown(mode)) return 0;
  return setState<int>(r, kMetaSetBkMode, 1, static_cast<uint32_t>(mode), 0);
}

COLORREF ZepRecSetBkColor(ZepRecording* r, COLORREF color) {
  return setState<COLORREF>(r, kMetaSetBkColor, 2, color, CLR_INVALID);
}

BOOL ZepRecSetBackground(ZepRecording* r, int mode, COLORREF color) {
  RecordWriter& w = recordingOf(r).writer;
  const bool modeKnown = bkModeKnown(mode);
  if (modeKnown) putValue(w, kMetaSetBkMode, 1, static_cast<uint32_t>(mode));
  putValue(w, kMetaSetBkColor, 2, color);
  return w.made() && modeKnown ? TRUE : FALSE;
}

COLORREF ZepRecSetTextColor(ZepRecording* r, COLORREF color) {
  return setState<COLORREF>(r, kMetaSetTextColor, 2, color, CLR_INVALID);
}

UINT ZepRecSetTextAlign(ZepRecording* r, UINT align) {
  return setState<UINT>(r, kMetaSetTextAlign, 2, align, GDI_ERROR);
}

ZepRecObject* ZepRecCreatePen(ZepRecording* r, int iStyle, int cWidth, COLORREF color) {
  return handOut(makePen(r, iStyle, cWidth, color));
}

ZepRecObject* ZepRecCreateBrush(ZepRecording* r, const LOGBRUSH* plbrush) {
  return handOut(makeBrush(r, plbrush));
}

ZepRecObject* ZepRecCreateFont(ZepRecording* r, const LOGFONTA* lplf) {
  return handOut(makeFont(r, lplf));
}

ZepRecObject* ZepRecStockObject(int i) { return handOut(stock(i)); }

int ZepRecGetObject(const ZepRecObject* o, int c, LPVOID pv) {
  return describe(objectOf(o), c, pv);
}

ZepRecObject* ZepRecSelect(ZepRecording* r, ZepRecObject* o) {
  return handOut(select(r, objectOf(o)));
}

ZepRecPenAndBrush ZepRecSelectNewPenAndBrush(ZepRecording* r, int iStyle, int cWidth,
                                             COLORREF color, const LOGBRUSH* plbrush) {
  return selectNewPenAndBrush<false>(r, iStyle, cWidth, color, plbrush);
}

ZepRecPenAndBrush ZepRecSelectNewBrushAndPen(ZepRecording* r, const LOGBRUSH* plbrush, int iStyle,
                                             int cWidth, COLORREF color) {
  return selectNewPenAndBrush<true>(r, iStyle, cWidth, color, plbrush);
}

ZepRecObject* ZepRecSelectNewFont(ZepRecording* r, const LOGFONTA* lplf) {
  PrivateObject* font = makeFont(r, lplf);
  selectMade<Kind::Font>(r, font);
  return handOut(font);
}

ZepRecObject* ZepRecSelectStock(ZepRecording* r, int i) {
  if (faultFor(Call::SelectObject)) return nullptr;
  return handOut(selectPrivateStock(recordingOf(r), i));
}

int ZepRecDescribeStock(int i, int c, LPVOID pv) { return describe(privateStockObject(i), c, pv); }

BOOL ZepRecRectangle(ZepRecording* r, int left, int top, int right, int bottom) {
  if (faultFor(Call::Rectangle)) return FALSE;
  return recordRectangle(recordingOf(r), left, top, right, bottom) ? TRUE : FALSE;
}

BOOL ZepRecTextOut(ZepRecording* r, int x, int y, LPCSTR lpString, int c) {
  if (faultFor(Call::TextOutA)) return FALSE;
  if (c == 1 && lpString != nullptr) return recordCharacter(recordingOf(r), x, y, lpString[0]);
  if (c < 0 || c > kMaxTextBytes || (c > 0 && lpString == nullptr)) return FALSE;
  return recordText(recordingOf(r), x, y, lpString, static_cast<uint32_t>(c));
}

int ZepRecRectangleRow(ZepRecording* r, int alongY, int across0, int across1, const int* edges,
                       int count) {
  if (count <= 0 || edges == nullptr) return 0;
  const Band band{alongY != 0, across0, across1};
  return static_cast<int>(
      recordRectangleRow(recordingOf(r), band, edges, static_cast<uint32_t>(count)));
}

int ZepRecRectangleRun(ZepRecording* r, const ZepRectangleRun* run) {
  if (run == nullptr || run->count <= 0 || run->codes == nullptr || run->steps == nullptr) return 0;
  return static_cast<int>(recordRectangleRun(recordingOf(r), *run));
}

int ZepRecCharacterRow(ZepRecording* r, int alongY, int across, const int* along, LPCSTR text,
                       int count) {
  if (count <= 0 || along == nullptr || text == nullptr) return 0;
  return static_cast<int>(recordCharacterRow(recordingOf(r), alongY != 0, across, along, text,
                                             static_cast<uint32_t>(count)));
}

int ZepRecCharacterRun(ZepRecording* r, const ZepCharacterRun* run) {
  if (run == nullptr || run->count <= 0 || run->text == nullptr) return 0;
  return static_cast<int>(recordCharacterRun(recordingOf(r), *run));
}

}  // extern "C"
