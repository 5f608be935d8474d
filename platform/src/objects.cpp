// Pens, brushes and fonts: creation, description, deletion, and the use
// counts that let an object be deleted while it is still selected.
#include <algorithm>

#include "internal.h"

namespace zepgdi {
namespace {

GdiObject* newGdiObject(Kind kind) {
  auto* o = reserve<GdiObject>(kind);
  if (o == nullptr) return nullptr;
  o->resetShared();
  o->stock = false;
  o->pen = PenData{};
  o->brush = LOGBRUSH{};
  std::memset(&o->font, 0, sizeof o->font);
  o->holderCount = 0;
  o->moreHolders.clear();
  return o;
}

void destroyOnce(GdiObject* o) {
  if (!o->destroying.exchange(true, std::memory_order_acq_rel)) destroyGdi(o);
}

constexpr size_t kFaceOffset = offsetof(LOGFONTA, lfFaceName);

// Writes up to c bytes of the description; the face name only up to its
// NUL, leaving the caller's bytes after it as they were.
int describeFont(const LOGFONTA& font, size_t c, uint8_t* out) {
  uint8_t bytes[sizeof(LOGFONTA)];
  std::memcpy(bytes, &font, sizeof bytes);
  const size_t n = std::min(c, sizeof bytes);
  const void* nul = std::memchr(font.lfFaceName, '\0', LF_FACESIZE);
  const size_t faceBytes =
      nul == nullptr ? LF_FACESIZE : static_cast<const char*>(nul) - font.lfFaceName + 1;
  std::memcpy(out, bytes, std::min(n, kFaceOffset + faceBytes));
  if (n == sizeof bytes) out[sizeof bytes - 1] = 0;
  return static_cast<int>(n);
}

}  // namespace

void retainGdi(GdiObject* o) {
  if (o == nullptr || o->stock) return;
  o->uses.fetch_add(1, std::memory_order_acq_rel);
}

void releaseGdi(GdiObject* o) {
  if (o == nullptr || o->stock) return;
  if (o->uses.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
      o->deletePending.load(std::memory_order_seq_cst)) {
    destroyOnce(o);
  }
}

void destroyGdi(GdiObject* o) { retire(o); }

void forgetInHolders(GdiObject* o) {
  uint32_t holders[4];
  unsigned count = 0;
  std::vector<uint32_t> more;
  {
    SpinGuard guard(o->holdersLock);
    count = o->holderCount;
    std::copy(o->holders, o->holders + count, holders);
    o->holderCount = 0;
    // Rarely more than four recordings hold one object at once.
    if (!o->moreHolders.empty()) more.swap(o->moreHolders);
  }
  for (unsigned i = 0; i < count; ++i) forgetInRecording(holders[i], o);
  for (uint32_t r : more) forgetInRecording(r, o);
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
  publish(o);
  return o->handle;
}

HFONT ZepCreateFontIndirectA(const LOGFONTA* lplf) {
  if (faultFor(Call::CreateFontIndirectA)) return 0;
  if (lplf == nullptr) return 0;
  GdiObject* o = newGdiObject(Kind::Font);
  if (o == nullptr) return 0;
  o->font = *lplf;
  publish(o);
  return o->handle;
}

HGDIOBJ ZepGetStockObject(int i) {
  GdiObject* o = stockObject(i);
  return o != nullptr ? o->handle.load() : 0;
}

int ZepGetObjectA(HANDLE h, int c, LPVOID pv) {
  if (faultFor(Call::GetObjectA)) return 0;
  // An object deleted while still selected is described until it goes.
  GdiObject* o = lookupGdi(h);
  if (o == nullptr) return 0;
  size_t size = 0;
  switch (o->kind) {
    case Kind::Pen:
      size = sizeof(LOGPEN);
      break;
    case Kind::Brush:
      size = sizeof(LOGBRUSH);
      break;
    default:
      size = sizeof(LOGFONTA);
      break;
  }
  if (pv == nullptr) return static_cast<int>(size);
  if (c <= 0) return 0;
  auto* out = static_cast<uint8_t*>(pv);
  const size_t n = std::min(static_cast<size_t>(c), size);
  if (o->kind == Kind::Pen) {
    LOGPEN pen{o->pen.style, POINT{o->pen.width, 0}, o->pen.color};
    std::memcpy(out, &pen, n);
  } else if (o->kind == Kind::Brush) {
    std::memcpy(out, &o->brush, n);
  } else {
    return describeFont(o->font, n, out);
  }
  return static_cast<int>(n);
}

BOOL ZepDeleteObject(HGDIOBJ ho) {
  GdiObject* o = lookupGdi(ho);
  if (o == nullptr) return FALSE;
  if (o->stock) return TRUE;
  if (o->deletePending.exchange(true, std::memory_order_seq_cst)) return FALSE;
  // The recordings learn of the deletion now, whether or not the object
  // itself has to wait until nothing selects it.
  forgetInHolders(o);
  if (o->uses.load(std::memory_order_seq_cst) == 0) destroyOnce(o);
  return TRUE;
}

}  // extern "C"
