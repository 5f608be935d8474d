// Pens, brushes, fonts and metafiles: their one lifetime path (uses,
// deletion while in use, destruction), their descriptions and the stock
// objects.
#include "objects/objects.h"

#include <algorithm>
#include <cstring>

#include "system/faults.h"

namespace zepgdi {
namespace {

// Buffers above this are given back to the heap when their metafile goes.
constexpr size_t kKeptCapacity = 1 << 20;

// The one place a pen, brush, font or metafile ends, once deleted and
// unused.  No lock is needed: nothing holds a use any more, and a call with
// a stale handle finds it deleted before it reads anything else.
void destroy(Shared& o) {
  if (o.kind == Kind::Metafile) {
    auto& m = static_cast<Metafile&>(o);
    // Kept storage is started anew by whoever takes it next (a writer, a
    // swap, an exact copy).
    if (m.bytes.capacity() > kKeptCapacity) m.bytes.release();
  } else {
    // Holders it was registered with since its deletion are not told: its
    // next life must not find their holdings.
    static_cast<GdiObject&>(o).clearHoldings();
  }
  retire(&o);
}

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

// The numbers the layer has: the brushes and pens, and the two fonts.
constexpr bool isStock(int index) {
  return (index >= WHITE_BRUSH && index <= NULL_PEN) || index == SYSTEM_FONT ||
         index == DEVICE_DEFAULT_FONT;
}

Kind stockKind(int i) {
  if (i >= WHITE_PEN && i <= NULL_PEN) return Kind::Pen;
  if (i == SYSTEM_FONT || i == DEVICE_DEFAULT_FONT) return Kind::Font;
  return Kind::Brush;
}

void describeStock(int i, Description& d) {
  static constexpr COLORREF kBrushColours[] = {0xFFFFFF, 0xC0C0C0, 0x808080,
                                               0x404040, 0x000000, 0x000000};
  if (i <= BLACK_BRUSH) describeBrush(d, LOGBRUSH{BS_SOLID, kBrushColours[i], 0});
  if (i == NULL_BRUSH) describeBrush(d, LOGBRUSH{BS_NULL, 0, 0});
  if (i == WHITE_PEN) describePen(d, PS_SOLID, 0, 0xFFFFFF);
  if (i == BLACK_PEN) describePen(d, PS_SOLID, 0, 0);
  if (i == NULL_PEN) describePen(d, PS_NULL, 0, 0);
  if (i == SYSTEM_FONT) describeFont(d, systemFontDescription(7));
  if (i == DEVICE_DEFAULT_FONT) describeFont(d, systemFontDescription(0));
}

// Stock objects: permanent entry 1 + the GetStockObject number.
struct Stock {
  GdiObject* objects[kStockCount] = {};
  Stock() {
    for (int i = 0; i < kStockCount; ++i) {
      if (!isStock(i)) continue;
      auto* o = new GdiObject(stockKind(i));
      o->permanent = true;
      describeStock(i, *o);
      makeCreateRecord(o->created, o->kind, *o);
      placePermanent(kFirstStockEntry + static_cast<uint32_t>(i), o);
      objects[i] = o;
    }
  }
};
// Made when the library is loaded and never destroyed.
const Stock& g_stock = *new Stock;

// The holdings of a deleted object, taken under its lock to be told once it
// is dropped: mostly one, the first, kept in place; the others, if any, on
// the heap (the object keeps its own list's storage for its next life).
class HoldingsToTell {
 public:
  explicit HoldingsToTell(GdiObject& from) : first_(from.firstHolding) {
    try {
      more_ = from.moreHoldings;
    } catch (const std::bad_alloc&) {
      // Those holders keep the slot for the rest of their recording.
    }
    from.clearHoldings();
  }
  // Tells the holders that still count, with no lock held.
  void tell(const GdiObject& o) const {
    tellOne(first_, o);
    for (const Holding& h : more_) tellOne(h, o);
  }

 private:
  static void tellOne(const Holding& h, const GdiObject& o) {
    if (h.counts()) h.holder->forget(h.serial, h.slot, o);
  }
  Holding first_;
  std::vector<Holding> more_;
};

}  // namespace

void release(Shared& o) {
  if (o.permanent) return;
  bool last = false;
  {
    SpinGuard guard(o.lock);
    last = --o.uses == 0 && o.deleted.load(std::memory_order_relaxed);
  }
  if (last) destroy(o);
}

int GdiObject::slotInMore(const ObjectHolder* holder, uint64_t serial) const {
  for (const Holding& h : moreHoldings) {
    if (h.holder == holder && h.serial == serial) return static_cast<int>(h.slot);
  }
  return -1;
}

bool GdiObject::addMoreHolding(const Holding& h) {
  for (Holding& old : moreHoldings) {
    if (!old.counts()) {
      old = h;
      return true;
    }
  }
  try {
    moreHoldings.push_back(h);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool stockDescription(int index, Kind* kind, Description* d) {
  if (index < 0 || index >= kStockCount || !isStock(index)) return false;
  *kind = stockKind(index);
  describeStock(index, *d);
  return true;
}

bool describable(const GdiObject& o, uint32_t h) {
  // Deleted is read first, as liveAs does, so that one going, or gone and
  // made anew meanwhile, is never described: its fields may be rewritten.
  if (o.deleted.load(std::memory_order_acquire) && o.uses == 0) return false;
  return o.handle.load(std::memory_order_relaxed) == h;
}

GdiObject* lookupGdi(uint32_t h) {
  Object* o = liveObject(h);
  if (o == nullptr || (o->kind != Kind::Pen && o->kind != Kind::Brush && o->kind != Kind::Font)) {
    return nullptr;
  }
  return static_cast<GdiObject*>(o);
}

bool deleteGdiObject(GdiObject& o, uint32_t h) {
  SpinGuard guard(o.lock);
  if (!liveAs(o, h)) return false;
  o.deleted.store(true, std::memory_order_relaxed);
  const HoldingsToTell holdings(o);
  // A use holds it until its holders are told, whether or not it has to
  // wait until nothing selects it.
  ++o.uses;
  guard.release();
  holdings.tell(o);
  release(o);
  return true;
}

GdiObject* stockObject(int index) {
  return index >= 0 && index < kStockCount ? g_stock.objects[index] : nullptr;
}

uint32_t stockHandle(int index) {
  return index >= 0 && index < kStockCount && isStock(index)
             ? handleOf(kFirstStockEntry + static_cast<uint32_t>(index), 1)
             : 0;
}

// The storage of each buffer is kept for reuse.
HMETAFILE newMetafile(ByteBuffer& bytes) {
  auto* m = reserve<Metafile>(Kind::Metafile);
  if (m == nullptr) return 0;
  m->bytes.swap(bytes);
  return publishMetafile(*m);
}

Metafile* takeMetafile(HMETAFILE h) {
  Metafile* m = lookup<Metafile>(h, Kind::Metafile);
  return m != nullptr && acquire(*m, h) ? m : nullptr;
}

bool deleteMetafile(Metafile& m, uint32_t h) {
  bool unused = false;
  {
    SpinGuard guard(m.lock);
    if (!liveAs(m, h)) return false;
    m.deleted.store(true, std::memory_order_relaxed);
    // Unused, it goes now: no new use can be taken of it once deleted.
    // Otherwise its last use ends it.
    unused = m.uses == 0;
  }
  if (unused) destroy(m);
  return true;
}

}  // namespace zepgdi
