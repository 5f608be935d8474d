// Pens, brushes, fonts and metafiles: their one lifetime path (uses,
// deletion while in use, destruction), the stock objects, and the object
// calls.
#include "objects.h"

#include <algorithm>
#include <cstring>

#include "faults.h"
#include "recorder.h"

namespace zepgdi {
namespace {

// Buffers above this are given back to the heap when their metafile goes.
constexpr size_t kKeptCapacity = 1 << 20;

}  // namespace

void destroy(Shared& o) {
  if (o.kind == Kind::Metafile) {
    ByteBuffer& bytes = static_cast<Metafile&>(o).bytes;
    if (bytes.capacity() > kKeptCapacity) bytes.release();
    bytes.clear();
  } else {
    // Recordings it was selected into since its deletion are not told: its
    // next life must not find their entries.  No lock is needed: nothing
    // holds a use any more, and a call with a stale handle finds it deleted
    // before it reads them.
    auto& g = static_cast<GdiObject&>(o);
    g.firstHolder.recording = nullptr;
    g.moreHolders.clear();
  }
  retire(&o);
}

namespace {

LOGFONTA systemFontDescription(LONG width) {
  LOGFONTA f;
  std::memset(&f, 0, sizeof f);
  f.lfHeight = 16;
  f.lfWidth = width;
  f.lfWeight = FW_BOLD;
  f.lfPitchAndFamily = FF_SWISS | VARIABLE_PITCH;
  std::memcpy(f.lfFaceName, "System", 6);
  return f;
}

// Stock objects: permanent slot 1 + the GetStockObject number.
struct Stock {
  GdiObject* objects[kStockCount] = {};
  Stock() {
    static constexpr COLORREF kBrushColours[] = {0xFFFFFF, 0xC0C0C0, 0x808080,
                                                 0x404040, 0x000000, 0x000000};
    for (int i = 0; i < kStockCount; ++i) {
      Kind kind = Kind::Brush;
      if (i >= WHITE_PEN && i <= NULL_PEN) kind = Kind::Pen;
      if (i == SYSTEM_FONT || i == DEVICE_DEFAULT_FONT) kind = Kind::Font;
      if (i > NULL_PEN && kind != Kind::Font) continue;
      auto* o = new GdiObject(kind);
      o->permanent = true;
      if (i <= BLACK_BRUSH) o->brush = LOGBRUSH{BS_SOLID, kBrushColours[i], 0};
      if (i == NULL_BRUSH) o->brush = LOGBRUSH{BS_NULL, 0, 0};
      if (i == WHITE_PEN) o->pen = PenData{PS_SOLID, 0, 0xFFFFFF};
      if (i == BLACK_PEN) o->pen = PenData{PS_SOLID, 0, 0};
      if (i == NULL_PEN) o->pen = PenData{PS_NULL, 0, 0};
      if (i == SYSTEM_FONT) o->font = systemFontDescription(7);
      if (i == DEVICE_DEFAULT_FONT) o->font = systemFontDescription(0);
      prepareCreateRecord(*o);
      placePermanent(1 + static_cast<uint32_t>(i), o);
      objects[i] = o;
    }
  }
};
// Made when the library is loaded and never destroyed.
const Stock& g_stock = *new Stock;

GdiObject* newGdiObject(Kind kind) {
  auto* o = reserve<GdiObject>(kind);
  if (o == nullptr) return nullptr;
  revive(*o);
  // Only the description of its kind is read (by kind), and its creator
  // writes that one whole.
  return o;
}

constexpr size_t kFaceOffset = offsetof(LOGFONTA, lfFaceName);

// Writes up to c bytes of the description; the face name only up to its
// NUL, leaving the caller's bytes after it as they were.
int describeFont(const GdiObject& o, size_t c, uint8_t* out) {
  const LOGFONTA& font = o.font;
  const size_t n = std::min(c, sizeof font);
  const size_t faceBytes = std::min<size_t>(o.faceLength + 1u, LF_FACESIZE);
  std::memcpy(out, &font, std::min(n, kFaceOffset + faceBytes));
  if (n == sizeof font) out[sizeof font - 1] = 0;
  return static_cast<int>(n);
}

// Tells the recordings that hold the deleted object: the first holder, and
// with more, the others, taken from it under its lock.
void tellHolders(GdiObject& o, const Holder& first, bool more) {
  if (first.recording != nullptr) forgetInRecording(first, &o);
  if (!more) return;
  std::vector<Holder> others;
  underLock(o, [&] { others.swap(o.moreHolders); });
  for (const Holder& h : others) forgetInRecording(h, &o);
}

// The rarer end of a deletion, under the object's lock: a use holds it
// until the open recordings that hold it are told, whether or not it has
// to wait until nothing selects it.
__attribute__((noinline)) void deleteInUse(GdiObject& o) {
  const Holder first = o.firstHolder;
  o.firstHolder.recording = nullptr;  // an entry without a recording names none
  const bool more = !o.moreHolders.empty();
  ++o.uses;
  o.lock.unlock();
  tellHolders(o, first, more);
  release(o);
}

}  // namespace

int GdiObject::slotInMore(const Dc* recording, uint64_t serial) const {
  for (const Holder& h : moreHolders) {
    if (h.recording == recording && h.serial == serial) return static_cast<int>(h.slot);
  }
  return -1;
}

GdiObject* const* const g_stockObjects = g_stock.objects;

Metafile* takeMetafile(HMETAFILE h) {
  Metafile* m = lookup<Metafile>(h, Kind::Metafile);
  return m != nullptr && acquire(*m, h) ? m : nullptr;
}

}  // namespace zepgdi

using namespace zepgdi;

extern "C" {

HPEN ZepCreatePen(int iStyle, int cWidth, COLORREF color) {
  if (faultFor(Call::CreatePen)) return 0;
  if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) return 0;
  GdiObject* o = newGdiObject(Kind::Pen);
  if (o == nullptr) return 0;
  o->pen = PenData{static_cast<UINT>(iStyle), cWidth, color};
  preparePenRecord(*o);
  publish(o);
  return o->handle;
}

HBRUSH ZepCreateBrushIndirect(const LOGBRUSH* plbrush) {
  if (faultFor(Call::CreateBrushIndirect)) return 0;
  if (plbrush == nullptr) return 0;
  if (plbrush->lbStyle != BS_SOLID && plbrush->lbStyle != BS_NULL &&
      plbrush->lbStyle != BS_HATCHED) {
    return 0;
  }
  GdiObject* o = newGdiObject(Kind::Brush);
  if (o == nullptr) return 0;
  o->brush = *plbrush;
  prepareBrushRecord(*o);
  publish(o);
  return o->handle;
}

HFONT ZepCreateFontIndirectA(const LOGFONTA* lplf) {
  if (faultFor(Call::CreateFontIndirectA)) return 0;
  if (lplf == nullptr) return 0;
  GdiObject* o = newGdiObject(Kind::Font);
  if (o == nullptr) return 0;
  o->font = *lplf;
  prepareFontRecord(*o);
  publish(o);
  return o->handle;
}

HGDIOBJ ZepGetStockObject(int i) {
  GdiObject* o = stockObject(i);
  return o != nullptr ? o->handle.load(std::memory_order_relaxed) : 0;
}

int ZepGetObjectA(HANDLE h, int c, LPVOID pv) {
  if (faultFor(Call::GetObjectA)) return 0;
  // An object deleted while still selected is described until it goes.
  // Read under its lock, with its handle checked again, so that an object
  // going and made anew meanwhile is not described.
  GdiObject* o = lookupGdi(h);
  if (o == nullptr) return 0;
  size_t size = sizeof(LOGFONTA);
  if (o->kind == Kind::Pen) size = sizeof(LOGPEN);
  if (o->kind == Kind::Brush) size = sizeof(LOGBRUSH);
  if (pv == nullptr) return static_cast<int>(size);
  if (c <= 0) return 0;
  auto* out = static_cast<uint8_t*>(pv);
  const size_t n = std::min(static_cast<size_t>(c), size);
  return underLock(*o, [&] {
    if (o->handle.load(std::memory_order_relaxed) != h) return 0;
    if (o->kind == Kind::Pen) {
      const LOGPEN pen{o->pen.style, POINT{o->pen.width, 0}, o->pen.color};
      std::memcpy(out, &pen, n);
    } else if (o->kind == Kind::Brush) {
      std::memcpy(out, &o->brush, n);
    } else {
      return describeFont(*o, n, out);
    }
    return static_cast<int>(n);
  });
}

BOOL ZepDeleteObject(HGDIOBJ ho) {
  GdiObject* o = lookupGdi(ho);
  if (o == nullptr) return FALSE;
  if (o->permanent) return TRUE;
  o->lock.lock();
  if (!markDeleted(*o, ho)) {
    o->lock.unlock();
    return FALSE;
  }
  // Unused, and no open recording to tell: nothing can take a use of it
  // any more, so it goes now.
  if (o->uses == 0 && o->moreHolders.empty() && !isOpen(o->firstHolder)) {
    o->firstHolder.recording = nullptr;
    o->lock.unlock();
    retire(o);
    return TRUE;
  }
  deleteInUse(*o);
  return TRUE;
}

BOOL ZepDeleteMetaFile(HMETAFILE hmf) {
  Metafile* m = lookup<Metafile>(hmf, Kind::Metafile);
  if (m == nullptr) return FALSE;
  m->lock.lock();
  const bool deleted = markDeleted(*m, hmf);
  const bool unused = m->uses == 0;  // not being read or played: it goes now
  m->lock.unlock();
  if (deleted && unused) destroy(*m);
  return deleted ? TRUE : FALSE;
}

}  // extern "C"
