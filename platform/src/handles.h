// The one handle table of the layer.
//
// Every object lives in a pool of its kind and is reached through a 32-bit
// handle: 20 bits of slot index and 12 bits of generation, so a stale handle
// no longer matches its slot.  A lookup is one indexed load and a compare;
// creating and releasing take the lock of one of 64 shards, chosen by the
// calling thread, so independent threads do not contend.  Pooled objects are
// never returned to the heap: a late lookup through a stale pointer still
// reads valid memory of the right type, and each object's own lock settles
// whether the handle it was found by is still its handle.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "sync.h"
#include "zepgdi.h"

namespace zepgdi {

// Values of ZEP_OBJ_*.
enum class Kind : uint8_t {
  Pen = ZEP_OBJ_PEN,
  Brush = ZEP_OBJ_BRUSH,
  Font = ZEP_OBJ_FONT,
  Recording = ZEP_OBJ_RECORDING,
  Metafile = ZEP_OBJ_METAFILE,
  Dc = ZEP_OBJ_DC,
  Global = ZEP_OBJ_GLOBAL,
  File = ZEP_OBJ_FILE,
};
constexpr int kKindCount = ZEP_OBJ_FILE + 1;

// Pooled objects are never freed (see above), so no object is ever
// destroyed through this type: it has no virtual destructor, and its lock
// comes first, so that taking it addresses the object itself.
struct Object {
  explicit Object(Kind k) : kind(k) {}
  // Taken alone, never while another object's lock is held (a context's
  // lock, then one drawing object's, is the one nesting).
  SpinLock lock;
  const Kind kind;
  // The handle it was last given; atomic so that a late check through a
  // stale pointer reads it safely.
  std::atomic<uint32_t> handle{0};
};

constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

struct Slot {
  std::atomic<uint32_t> handle{0};  // the live handle; never one while free
  uint32_t generation = 0;          // changed by the slot's owner only
  std::atomic<Object*> object{nullptr};
};

// Every slot, zero until used (so the pages are made on first touch).  Slot
// 0 holds a value no handle has, so that handle 0 matches nothing, and the
// highest index is never used, so that no handle is INVALID_HANDLE_VALUE.
// Aligned to cache lines, so that the permanent slots, read by every
// thread, share no line with slots or data other threads write.
constexpr size_t kCacheLine = 64;
alignas(kCacheLine) extern Slot g_slots[kIndexMask + 1];

// The object behind a live handle; nullptr for any other value.
inline Object* slotObject(uint32_t handle) {
  const Slot& slot = g_slots[handle & kIndexMask];
  if (slot.handle.load(std::memory_order_acquire) != handle) return nullptr;
  return slot.object.load(std::memory_order_relaxed);
}

// The object last placed in the handle's slot, live or not, of any kind;
// nullptr for a slot never used.  For a caller that checks under the
// object's own lock that h is still its handle (pooled objects are never
// freed, and an object's kind never changes).
inline Object* slotHolder(uint32_t handle) {
  return g_slots[handle & kIndexMask].object.load(std::memory_order_acquire);
}

// The object behind a handle if it is of that kind; nullptr otherwise.
template <typename T>
T* lookup(uint32_t handle, Kind kind) {
  Object* o = slotObject(handle);
  return o != nullptr && o->kind == kind ? static_cast<T*>(o) : nullptr;
}

// A new object of that kind with its handle, not yet reachable: fill it,
// then publish() it.  A pooled object is reused as it was left; make
// creates one when the pool has none.  nullptr when the table is full or
// memory runs out.
using MakeObject = Object* (*)(Kind);
Object* reserveObject(Kind kind, MakeObject make);
template <typename T>
T* reserve(Kind kind) {
  return static_cast<T*>(
      reserveObject(kind, [](Kind k) -> Object* { return new (std::nothrow) T(k); }));
}
inline void publish(Object* object) {
  const uint32_t h = object->handle.load(std::memory_order_relaxed);
  g_slots[h & kIndexMask].handle.store(h, std::memory_order_release);
}
// Makes the handle unreachable and returns the object to its pool.
void retire(Object* object);

// Slots 1 to kPermanentSlots - 1 hold objects that live as long as the
// process (the stock objects); they are not counted as live objects.
constexpr uint32_t kPermanentSlots = 16;
uint32_t placePermanent(uint32_t index, Object* object);  // its handle

}  // namespace zepgdi
