// The one handle table of the layer.
//
// Every object lives in a pool of its kind and is reached through a 32-bit
// handle: 20 bits of table index and 12 bits of generation, so a stale
// handle no longer matches its entry.  The index sits in bits 4 to 23, so
// that masking the handle gives its entry's place in the table (an entry is
// 16 bytes); the generation takes bits 0 to 3 and 24 to 31.  A lookup is
// one mask, one load and a compare.  Creating and releasing take the lock of
// one of 64 shards, chosen by the thread, so independent threads do not
// contend; a private recording, and the metafile kept for its next opening,
// pass between callers by atomic exchange, without the lock (takeUnnamed,
// retire).  Pooled objects are never returned to the heap: a late lookup
// through a stale pointer still reads valid memory of the right type, and
// each object's own lock settles whether the handle it was found by is
// still its handle.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

#include "system/faults.h"
#include "system/sync.h"
#include "zepgdi.h"

namespace zepgdi {

constexpr size_t kCacheLine = 64;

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
// destroyed through this type: it has no virtual destructor.  Objects pass
// between threads through the pools, so each starts a cache line of its own
// and shares none with another thread's object.
struct alignas(kCacheLine) Object {
  explicit Object(Kind k) : kind(k) {}
  // Taken alone, or a context's and then one drawing object's: the one
  // nesting.
  SpinLock lock;
  const Kind kind;
  // The handle it was last given; atomic so that a late check through a
  // stale pointer reads it safely.
  std::atomic<uint32_t> handle{0};
  // Under its shard's lock, while pooled: the next pooled object of its
  // kind.
  Object* nextPooled = nullptr;
  // An object reached by no handle (see takeUnnamed): the next of its
  // shard's, fixed once it is made; whether a caller has it, set by the
  // caller that takes it and cleared by that caller alone; and the object
  // reserved for its next taker, not yet published, if it has one.
  Object* nextUnnamed = nullptr;
  std::atomic<bool> unnamedTaken{false};
  std::atomic<Object*> spare{nullptr};
  // The unnamed object it was reserved beside, or nullptr.
  Object* maker = nullptr;
};

constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kEntries = 1u << kIndexBits;

struct HandleEntry {
  std::atomic<uint32_t> handle{0};  // the live handle; never one while free
  // The last handle it gave: its object's while it has one, its shard's
  // (under the lock) while free.
  uint32_t last = 0;
  std::atomic<Object*> object{nullptr};
};
static_assert(sizeof(HandleEntry) == 16,
              "a handle's index bits are its entry's place in the table");

// The handle's parts.
constexpr uint32_t kPlaceMask = (kEntries - 1) << 4;
constexpr uint32_t indexOf(uint32_t h) { return (h & kPlaceMask) >> 4; }
constexpr uint32_t handleOf(uint32_t index, uint32_t generation) {
  return (generation & 15) | index << 4 | (generation >> 4) << 24;
}
// The entry's handle after h: its generation advanced, 1 to 4095 in turn
// (generation 0 would allow handle 0).
constexpr uint32_t nextHandle(uint32_t h) {
  if (((h + 1) & 15) != 0) return h + 1;
  const uint32_t high = (h >> 24) + 1;  // the low four bits wrapped
  return (h & kPlaceMask) | (high > 255 ? 1 : high << 24);
}

// Every entry, zero until used (so the pages are made on first touch).
// HandleEntry 0 holds a value no handle has, so that handle 0 matches nothing,
// and the highest index is never used, so that no handle is
// INVALID_HANDLE_VALUE.
alignas(kCacheLine) extern HandleEntry g_entries[kEntries];

// The handle's entry: the table at the byte place its index bits give.
inline HandleEntry& entryOf(uint32_t handle) {
  return *reinterpret_cast<HandleEntry*>(reinterpret_cast<char*>(g_entries) +
                                         (handle & kPlaceMask));
}

// The object behind a live handle; nullptr for any other value.  An entry
// is given its object before its first handle, so a live handle always has
// one.
inline Object* liveObject(uint32_t handle) {
  const HandleEntry& entry = entryOf(handle);
  if (entry.handle.load(std::memory_order_acquire) != handle) return nullptr;
  return entry.object.load(std::memory_order_relaxed);
}

// The object behind a handle if it is of that kind; nullptr otherwise.
template <typename T>
T* lookup(uint32_t handle, Kind kind) {
  Object* o = liveObject(handle);
  return o != nullptr && o->kind == kind ? static_cast<T*>(o) : nullptr;
}

// The object of that kind behind handle h with its lock held, for as long
// as the value lives; empty unless, under that lock, h is still the handle
// the object lives under.  For objects that keep it (T::liveUnder: given
// under the lock when the object is made, 0 under the lock when it ends), so
// that a call through a stale handle, racing the end of the object and its
// next life, never acts on that next life.
template <typename T>
class Held {
 public:
  Held(uint32_t h, Kind kind) {
    T* o = lookup<T>(h, kind);
    if (o == nullptr) return;
    raceWindow(Window::AfterLookup);
    SpinGuard guard(o->lock);
    if (o->liveUnder != h) return;
    object_ = o;
    guard_ = std::move(guard);
  }
  explicit operator bool() const { return object_ != nullptr; }
  T* operator->() const { return object_; }
  T* get() const { return object_; }

 private:
  T* object_ = nullptr;
  SpinGuard guard_;
};

// A new object of that kind with its handle, not yet reachable: fill it,
// then publish() it.  A pooled object is reused as it was left; make
// creates one when the pool has none.  nullptr when the table is full or
// memory runs out.  Taken from the calling thread's shard, or, when that
// one is full, from the next shard that is not.
using MakeObject = Object* (*)(Kind);
Object* reserve(Kind kind, MakeObject make);
template <typename T>
Object* makeObject(Kind k) {
  return new (std::nothrow) T(k);
}
template <typename T>
T* reserve(Kind kind) {
  return static_cast<T*>(reserve(kind, makeObject<T>));
}
// Makes the object reachable by its handle; the handle.
inline uint32_t publish(Object* object) {
  const uint32_t h = object->handle.load(std::memory_order_relaxed);
  entryOf(h).handle.store(h, std::memory_order_release);
  return h;
}
// Makes the handle unreachable and returns the object to its pool, under
// its entry's next handle.  Also for a reserved object never published.
// An object reserved beside an unnamed one goes back to that one instead,
// reserved again under its entry's next handle, when it has none spare.
void retire(Object* object);

// An object that no handle will ever reach (a recording private to its
// caller), one of those of its kind the calling thread's shard keeps, or a
// new one it keeps from now on; and beside it the reserved object it will
// make (its metafile), in *reserved: its spare, given back by retire(),
// when it has one, else one reserved as reserve() gives them.  The unnamed
// object counts as live until giveUnnamed() gives it back, the reserved one
// from now on.  Neither taking an unnamed object given back nor its spare
// needs the shard's lock, nor does giving it back.  nullptr, and nothing
// taken, when memory runs out or the table is full.
Object* takeUnnamed(Kind kind, MakeObject make, Kind reservedKind, MakeObject makeReserved,
                    Object** reserved);
template <typename T, typename Reserved>
T* takeUnnamed(Kind kind, Kind reservedKind, Reserved** reserved) {
  Object* r = nullptr;
  auto* o =
      static_cast<T*>(takeUnnamed(kind, makeObject<T>, reservedKind, makeObject<Reserved>, &r));
  *reserved = static_cast<Reserved*>(r);
  return o;
}
// What its caller wrote to the object is seen by its next taker.
inline void giveUnnamed(Object* object) {
  object->unnamedTaken.store(false, std::memory_order_release);
}

// Entries 1 to kPermanentEntries - 1 hold objects that live as long as the
// process (the stock objects); they are not counted as live objects.
constexpr uint32_t kPermanentEntries = 16;
uint32_t placePermanent(uint32_t index, Object* object);  // its handle

}  // namespace zepgdi
