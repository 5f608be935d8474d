// The handle table, the object pools and the live-object counts.
#include "objects/handles.h"

#include <vector>

namespace zepgdi {
namespace {

constexpr uint32_t kMaxIndex = kEntries - 2;  // the highest index stays unused
// Each shard owns a contiguous range of indices, so that threads working in
// different shards never write to the same cache line.  The first indices
// of shard 0 hold the stock objects.
constexpr uint32_t kShards = 64;
constexpr uint32_t kIndicesPerShard = kEntries / kShards;

// The permanent entries fill whole cache lines of their own.
static_assert(kPermanentEntries * sizeof(HandleEntry) % kCacheLine == 0, "whole lines");

struct alignas(kCacheLine) Shard {
  SpinLock lock;
  // Under the lock.
  std::vector<uint32_t> freeIndices;
  uint32_t nextIndex = 0;           // within the shard's range
  Object* pooled[kKindCount] = {};  // each kind's, linked by nextPooled
  int64_t live[kKindCount] = {};    // each kind's reserved and not back in the pool
  // The unnamed objects made in it, each kept for good, the newest first,
  // linked by nextUnnamed: added under the lock, walked without it.
  std::atomic<Object*> unnamed{nullptr};

  // An unnamed object of that kind given back, taken; nullptr for none.
  Object* takeUnnamed(Kind kind) {
    for (Object* o = unnamed.load(std::memory_order_acquire); o != nullptr; o = o->nextUnnamed) {
      if (o->kind == kind && !o->unnamedTaken.exchange(true, std::memory_order_acquire)) return o;
    }
    return nullptr;
  }
  // Under the lock: a new unnamed object, taken.
  void keepUnnamed(Object* o) {
    o->unnamedTaken.store(true, std::memory_order_relaxed);
    o->nextUnnamed = unnamed.load(std::memory_order_relaxed);
    unnamed.store(o, std::memory_order_release);
  }
  // The live objects of a kind: those reserved from it and not back in the
  // pool, less those kept spare (their entries stay reserved), and the
  // unnamed ones taken.
  int64_t liveOf(int kind) const {
    int64_t n = live[kind];
    for (const Object* o = unnamed.load(std::memory_order_acquire); o != nullptr;
         o = o->nextUnnamed) {
      if (static_cast<int>(o->kind) == kind && o->unnamedTaken.load(std::memory_order_relaxed)) {
        ++n;
      }
      const Object* spare = o->spare.load(std::memory_order_acquire);
      if (spare != nullptr && static_cast<int>(spare->kind) == kind) --n;
    }
    return n;
  }

  Object* takePooled(Kind kind) {
    Object*& first = pooled[static_cast<int>(kind)];
    Object* o = first;
    if (o != nullptr) first = o->nextPooled;
    return o;
  }
  void pool(Object* o) {
    Object*& first = pooled[static_cast<int>(o->kind)];
    o->nextPooled = first;
    first = o;
  }
};

class Table {
 public:
  Table() {
    shards_[0].nextIndex = kPermanentEntries;
    g_entries[0].handle.store(0xFFFFFFFFu, std::memory_order_relaxed);  // matches no handle
  }

  // The calling thread's shard first, then the others.
  Object* reserve(Kind kind, MakeObject make) { return reserveFrom(threadShard(), kind, make); }

  // A spare for its maker, when that one has none, keeping its entry under
  // the next handle and still counted; else the object and its entry go
  // back to the shard that owns the entry, which gives the entry's next
  // handle after the object's.  An entry is its object's alone until it
  // goes back, so that a spare needs no lock.  The pools are lists through
  // the objects and never fail; the free indices only grow to the most
  // entries ever taken at once, and if even that fails, the entry is simply
  // not reused.
  void retire(Object* o) {
    const uint32_t h = o->handle.load(std::memory_order_relaxed);
    const uint32_t index = indexOf(h);
    HandleEntry& entry = g_entries[index];
    entry.handle.store(0, std::memory_order_release);
    entry.last = h;
    if (o->maker != nullptr && o->maker->spare.load(std::memory_order_relaxed) == nullptr) {
      renew(entry, index, o);
      raceWindow(Window::BeforeSpare);
      Object* none = nullptr;
      if (o->maker->spare.compare_exchange_strong(none, o, std::memory_order_release,
                                                  std::memory_order_relaxed)) {
        return;
      }
    }
    Shard& shard = shards_[index / kIndicesPerShard];
    SpinGuard guard(shard.lock);
    --shard.live[static_cast<int>(o->kind)];
    shard.pool(o);
    try {
      shard.freeIndices.push_back(index);
    } catch (const std::bad_alloc&) {
    }
  }

  Object* takeUnnamed(Kind kind, MakeObject make, Kind reservedKind, MakeObject makeReserved,
                      Object** reserved) {
    const uint32_t s = threadShard();
    Shard& shard = shards_[s];
    Object* o = shard.takeUnnamed(kind);
    if (o != nullptr) {
      *reserved = o->spare.exchange(nullptr, std::memory_order_acquire);
      if (*reserved != nullptr) return o;
    }
    SpinGuard guard(shard.lock);
    if (o == nullptr) {
      if ((o = make(kind)) == nullptr) return nullptr;
      shard.keepUnnamed(o);
    }
    *reserved = reserveUnder(shard, s, reservedKind, makeReserved);
    if (*reserved == nullptr) {
      // The thread's shard is full: the reserved object from another.
      guard.release();
      *reserved = reserveFrom((s + 1) % kShards, reservedKind, makeReserved);
      if (*reserved == nullptr) {
        giveUnnamed(o);
        return nullptr;
      }
    }
    (*reserved)->maker = o;
    return o;
  }

  UINT count(int kind) {
    int64_t total = 0;
    for (Shard& shard : shards_) {
      SpinGuard guard(shard.lock);
      for (int k = 1; k < kKindCount; ++k) {
        if (kind == ZEP_OBJ_ANY || kind == k) total += shard.liveOf(k);
      }
    }
    return total > 0 ? static_cast<UINT>(total) : 0;
  }

 private:
  static uint32_t threadShard() {
    static std::atomic<uint32_t> nextThread{0};
    thread_local const uint32_t shard =
        nextThread.fetch_add(1, std::memory_order_relaxed) % kShards;
    return shard;
  }

  // The object takes the entry under its next handle, not yet published.
  // The caller holds the lock of the shard that owns the entry, or the
  // entry is the object's alone (one kept as a spare, see retire).
  static void renew(HandleEntry& entry, uint32_t index, Object* o) {
    entry.last = entry.last == 0 ? handleOf(index, 1) : nextHandle(entry.last);
    o->handle.store(entry.last, std::memory_order_relaxed);
    entry.object.store(o, std::memory_order_release);
  }

  // Shard first, then the others in turn.
  Object* reserveFrom(uint32_t first, Kind kind, MakeObject make) {
    for (uint32_t k = 0; k < kShards; ++k) {
      const uint32_t s = (first + k) % kShards;
      Shard& shard = shards_[s];
      SpinGuard guard(shard.lock);
      if (Object* o = reserveUnder(shard, s, kind, make)) return o;
    }
    return nullptr;
  }

  // Under the shard's lock.
  static Object* reserveUnder(Shard& shard, uint32_t s, Kind kind, MakeObject make) {
    uint32_t index = 0;
    const bool fresh = shard.freeIndices.empty();
    if (!fresh) {
      index = shard.freeIndices.back();
    } else {
      if (shard.nextIndex == kIndicesPerShard) return nullptr;
      index = s * kIndicesPerShard + shard.nextIndex;
      if (index > kMaxIndex) return nullptr;
    }
    Object* o = shard.takePooled(kind);
    if (o == nullptr && (o = make(kind)) == nullptr) return nullptr;
    if (fresh) {
      ++shard.nextIndex;
    } else {
      shard.freeIndices.pop_back();
    }
    ++shard.live[static_cast<int>(kind)];
    o->maker = nullptr;
    renew(g_entries[index], index, o);
    return o;
  }

  Shard shards_[kShards];
};

}  // namespace

// Zero-initialised before any constructor runs.
alignas(kCacheLine) HandleEntry g_entries[kEntries];

namespace {
// Made when the library is loaded and never destroyed, so that no call
// races with its destruction at exit.
Table& g_table = *new Table;
}  // namespace

Object* reserve(Kind kind, MakeObject make) { return g_table.reserve(kind, make); }
void retire(Object* object) { g_table.retire(object); }
Object* takeUnnamed(Kind kind, MakeObject make, Kind reservedKind, MakeObject makeReserved,
                    Object** reserved) {
  return g_table.takeUnnamed(kind, make, reservedKind, makeReserved, reserved);
}

uint32_t placePermanent(uint32_t index, Object* object) {
  const uint32_t h = handleOf(index, 1);
  object->handle.store(h, std::memory_order_relaxed);
  g_entries[index].last = h;
  g_entries[index].object.store(object, std::memory_order_release);
  g_entries[index].handle.store(h, std::memory_order_release);
  return h;
}

}  // namespace zepgdi

extern "C" UINT ZepCountLiveObjects(int kind) {
  if (kind < ZEP_OBJ_ANY || kind > ZEP_OBJ_FILE) return 0;
  return zepgdi::g_table.count(kind);
}
