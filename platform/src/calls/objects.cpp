// The object calls: pens, brushes, fonts and the stock objects, their
// descriptions and their deletion.
#include "objects/objects.h"

#include "system/faults.h"

namespace zepgdi {
namespace {

// A new pen, brush or font, described by describe(o), its create record
// made, published; its handle, or 0 when the table is full or memory runs
// out.
template <typename Describe>
HGDIOBJ newGdiObject(Kind kind, Describe describe) {
  auto* o = reserve<GdiObject>(kind);
  if (o == nullptr) return 0;
  revive(*o);
  describe(*o);
  makeCreateRecord(o->created, kind, *o);
  return publish(o);
}

}  // namespace
}  // namespace zepgdi

using namespace zepgdi;

extern "C" {

HPEN ZepCreatePen(int iStyle, int cWidth, COLORREF color) {
  if (faultFor(Call::CreatePen)) return 0;
  if (!penStyleKnown(iStyle)) return 0;
  return newGdiObject(Kind::Pen, [iStyle, cWidth, color](GdiObject& o) {
    describePen(o, static_cast<UINT>(iStyle), cWidth, color);
  });
}

HBRUSH ZepCreateBrushIndirect(const LOGBRUSH* plbrush) {
  if (faultFor(Call::CreateBrushIndirect)) return 0;
  if (plbrush == nullptr || !brushStyleKnown(plbrush->lbStyle)) return 0;
  return newGdiObject(Kind::Brush, [plbrush](GdiObject& o) { describeBrush(o, *plbrush); });
}

HFONT ZepCreateFontIndirectA(const LOGFONTA* lplf) {
  if (faultFor(Call::CreateFontIndirectA)) return 0;
  if (lplf == nullptr) return 0;
  return newGdiObject(Kind::Font, [lplf](GdiObject& o) { describeFont(o, *lplf); });
}

HGDIOBJ ZepGetStockObject(int i) { return stockHandle(i); }

int ZepGetObjectA(HANDLE h, int c, LPVOID pv) {
  if (faultFor(Call::GetObjectA)) return 0;
  // An object deleted while still selected is described until it goes.
  GdiObject* o = lookupGdi(h);
  if (o == nullptr) return 0;
  if (pv == nullptr) return static_cast<int>(descriptionSize(o->kind));
  if (c <= 0) return 0;
  SpinGuard guard = guardOf(*o);
  if (!o->permanent && !describable(*o, h)) return 0;
  return describeObject(o->kind, *o, c, pv);
}

BOOL ZepDeleteObject(HGDIOBJ ho) {
  GdiObject* o = lookupGdi(ho);
  if (o == nullptr) return FALSE;
  if (o->permanent) return TRUE;
  raceWindow(Window::AfterLookup);
  return deleteGdiObject(*o, ho) ? TRUE : FALSE;
}

BOOL ZepDeleteMetaFile(HMETAFILE hmf) {
  Metafile* m = lookup<Metafile>(hmf, Kind::Metafile);
  if (m == nullptr) return FALSE;
  raceWindow(Window::AfterLookup);
  return deleteMetafile(*m, hmf) ? TRUE : FALSE;
}

}  // extern "C"
