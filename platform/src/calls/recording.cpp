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
// A stock object is never written through what a caller is handed.
ZepRecObject* handOut(const PrivateObject* o) { return handOut(const_cast<PrivateObject*>(o)); }

// A new pen, brush or font of the recording, described by describe(d).
template <typename Describe>
ZepRecObject* newObject(ZepRecording* r, Kind kind, Describe describe) {
  return handOut(makePrivateObject(recordingOf(r), kind, describe));
}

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

int ZepRecSetBkMode(ZepRecording* r, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return setState<int>(r, kMetaSetBkMode, 1, static_cast<uint32_t>(mode), 0);
}

COLORREF ZepRecSetBkColor(ZepRecording* r, COLORREF color) {
  return setState<COLORREF>(r, kMetaSetBkColor, 2, color, CLR_INVALID);
}

COLORREF ZepRecSetTextColor(ZepRecording* r, COLORREF color) {
  return setState<COLORREF>(r, kMetaSetTextColor, 2, color, CLR_INVALID);
}

UINT ZepRecSetTextAlign(ZepRecording* r, UINT align) {
  return setState<UINT>(r, kMetaSetTextAlign, 2, align, GDI_ERROR);
}

ZepRecObject* ZepRecCreatePen(ZepRecording* r, int iStyle, int cWidth, COLORREF color) {
  if (faultFor(Call::CreatePen)) return nullptr;
  if (!penStyleKnown(iStyle)) return nullptr;
  return newObject(r, Kind::Pen, [=](Description& d) {
    describePen(d, static_cast<UINT>(iStyle), cWidth, color);
  });
}

ZepRecObject* ZepRecCreateBrush(ZepRecording* r, const LOGBRUSH* plbrush) {
  if (faultFor(Call::CreateBrushIndirect)) return nullptr;
  if (plbrush == nullptr || !brushStyleKnown(plbrush->lbStyle)) return nullptr;
  return newObject(r, Kind::Brush, [plbrush](Description& d) { describeBrush(d, *plbrush); });
}

ZepRecObject* ZepRecCreateFont(ZepRecording* r, const LOGFONTA* lplf) {
  if (faultFor(Call::CreateFontIndirectA)) return nullptr;
  if (lplf == nullptr) return nullptr;
  return newObject(r, Kind::Font, [lplf](Description& d) { describeFont(d, *lplf); });
}

ZepRecObject* ZepRecStockObject(int i) { return handOut(privateStockObject(i)); }

int ZepRecGetObject(const ZepRecObject* o, int c, LPVOID pv) {
  if (faultFor(Call::GetObjectA)) return 0;
  if (o == nullptr) return 0;
  return describeObject(objectOf(o)->kind, objectOf(o)->d, c, pv);
}

ZepRecObject* ZepRecSelect(ZepRecording* r, ZepRecObject* o) {
  if (faultFor(Call::SelectObject)) return nullptr;
  if (o == nullptr) return nullptr;
  return handOut(selectPrivate(recordingOf(r), *objectOf(o)));
}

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

}  // extern "C"
