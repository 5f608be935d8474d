// The handle table, the object pools, the stock objects and the live-object
// counters.
#include <mutex>
#include <new>
#include <thread>

#include "internal.h"

namespace zepgdi {
namespace {

constexpr uint32_t kGenerations = 1u << (32 - kIndexBits);
// Each shard owns a contiguous range of indices, so that threads working in
// different shards never write to the same cache line.  The first indices
// of shard 0 hold the stock objects.
constexpr uint32_t kShards = 64;
constexpr uint32_t kLocalsPerShard = (kIndexMask + 1) / kShards;

struct alignas(64) Shard {
  SpinLock lock;
  std::vector<uint32_t> freeIndices;
  uint32_t nextLocal = 0;
  std::vector<Object*> pool[kKindCount];
};

// Each thread keeps the last few objects of each kind it retired, with
// their slot indices, so that a thread creating and deleting objects in
// turn (every drawing does) takes no shard lock.  At most this many slots
// per kind and thread are held back from other threads.
constexpr unsigned kKeptPerKind = 4;

struct ThreadSlots {
  struct Kept {
    uint32_t index;
    Object* object;
  };
  Kept kept[kKindCount][kKeptPerKind];
  uint8_t keptCount[kKindCount] = {};
  // Objects this thread made live less those it retired (below zero when
  // it retires others' objects).  Written by this thread only, read by
  // ZepCountLiveObjects.
  std::atomic<int32_t> live[kKindCount] = {};
  ThreadSlots* next = nullptr;  // in the table's list of threads
  ThreadSlots* previous = nullptr;

  void addLive(Kind kind, int32_t n) {
    auto& count = live[static_cast<int>(kind)];
    count.store(count.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
  }
  // A kept object of that kind, or nullptr.
  Kept* take(Kind kind) {
    uint8_t& n = keptCount[static_cast<int>(kind)];
    return n == 0 ? nullptr : &kept[static_cast<int>(kind)][--n];
  }
  // False when this thread keeps enough of that kind already.
  bool keep(uint32_t index, Object* o) {
    uint8_t& n = keptCount[static_cast<int>(o->kind)];
    if (n == kKeptPerKind) return false;
    kept[static_cast<int>(o->kind)][n++] = Kept{index, o};
    return true;
  }
};

// Stock objects: index 1 + the GetStockObject number.
constexpr int kStockCount = DEVICE_DEFAULT_FONT + 1;
constexpr uint32_t kFirstFreeIndex = 1 + kStockCount;

Object* makeObject(Kind kind) {
  switch (kind) {
    case Kind::Pen:
    case Kind::Brush:
    case Kind::Font:
      return new (std::nothrow) GdiObject(kind);
    case Kind::Recording:
    case Kind::Dc:
      return new (std::nothrow) Dc(kind);
    case Kind::Metafile:
      return new (std::nothrow) Metafile(kind);
    case Kind::Global:
      return new (std::nothrow) GlobalBlock(kind);
    case Kind::File:
      return new (std::nothrow) File(kind);
  }
  return nullptr;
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

class Table {
 public:
  Table() {
    shards_[0].nextLocal = kFirstFreeIndex;
    Slot* first = chunkFor(0);
    for (int i = 0; i < kStockCount; ++i) {
      GdiObject* o = makeStock(i);
      if (o == nullptr) continue;
      const uint32_t index = 1 + static_cast<uint32_t>(i);
      o->handle.store((1u << kIndexBits) | index, std::memory_order_relaxed);
      first[index].generation = 1;
      first[index].object.store(o, std::memory_order_relaxed);
      first[index].handle.store(o->handle, std::memory_order_release);
      stock_[i] = o;
    }
  }

  GdiObject* stock(int i) const { return i >= 0 && i < kStockCount ? stock_[i] : nullptr; }

  Object* reserve(Kind kind) {
    ThreadSlots* mine = threadSlots();
    Object* o = mine != nullptr ? reserveKept(*mine, kind) : nullptr;
    if (o == nullptr) o = reserveInShards(kind);
    if (o != nullptr) addLive(mine, kind, 1);
    return o;
  }

  void retire(Object* o) {
    const uint32_t index = o->handle & kIndexMask;
    Slot& slot = slotOf(o->handle);
    slot.handle.store(0, std::memory_order_release);
    ThreadSlots* mine = threadSlots();
    addLive(mine, o->kind, -1);
    if (mine != nullptr && mine->keep(index, o)) return;
    giveBack(index, o);
  }

  UINT count(int kind) const {
    int64_t total = 0;
    // Under the lock, so that a thread ending meanwhile counts exactly once.
    std::lock_guard<std::mutex> guard(threadsLock_);
    for (int k = 1; k < kKindCount; ++k) {
      if (kind == ZEP_OBJ_ANY || kind == k)
        total += departedLive_[k].load(std::memory_order_relaxed);
    }
    for (const ThreadSlots* t = threads_; t != nullptr; t = t->next) {
      for (int k = 1; k < kKindCount; ++k) {
        if (kind == ZEP_OBJ_ANY || kind == k) total += t->live[k].load(std::memory_order_relaxed);
      }
    }
    return total > 0 ? static_cast<UINT>(total) : 0;
  }

  // Joins a new thread to the list that count() reads.
  void enter(ThreadSlots* t) {
    std::lock_guard<std::mutex> guard(threadsLock_);
    t->next = threads_;
    if (threads_ != nullptr) threads_->previous = t;
    threads_ = t;
  }

  // An ending thread: its counts pass to the departed ones, its kept
  // objects to the shards.
  void leave(ThreadSlots* t) {
    {
      std::lock_guard<std::mutex> guard(threadsLock_);
      for (int k = 1; k < kKindCount; ++k) {
        departedLive_[k].fetch_add(t->live[k].load(std::memory_order_relaxed),
                                   std::memory_order_relaxed);
      }
      if (t->previous != nullptr) t->previous->next = t->next;
      if (t->next != nullptr) t->next->previous = t->previous;
      if (threads_ == t) threads_ = t->next;
    }
    for (int k = 0; k < kKindCount; ++k) {
      for (unsigned i = 0; i < t->keptCount[k]; ++i)
        giveBack(t->kept[k][i].index, t->kept[k][i].object);
    }
  }

 private:
  static uint32_t threadShard() {
    static std::atomic<uint32_t> nextThread{0};
    __attribute__((tls_model("initial-exec"))) thread_local const uint32_t shard =
        nextThread.fetch_add(1, std::memory_order_relaxed) % kShards;
    return shard;
  }

  Slot* chunkFor(uint32_t index) {
    std::atomic<Slot*>& entry = g_chunks[index >> kChunkBits];
    Slot* chunk = entry.load(std::memory_order_acquire);
    if (chunk != nullptr) return chunk;
    Slot* fresh = new (std::nothrow) Slot[kChunkSlots];
    if (fresh == nullptr) return nullptr;
    if (entry.compare_exchange_strong(chunk, fresh, std::memory_order_acq_rel)) return fresh;
    delete[] fresh;  // another shard made it first
    return chunk;
  }

  static ThreadSlots* threadSlots();

  // An object the thread kept, in its old slot under a new generation.
  static Object* reserveKept(ThreadSlots& mine, Kind kind) {
    ThreadSlots::Kept* kept = mine.take(kind);
    if (kept == nullptr) return nullptr;
    const uint32_t index = kept->index;
    renew(slotOf(index), index, kept->object);
    return kept->object;
  }

  // The calling thread's shard first, then the others.
  Object* reserveInShards(Kind kind) {
    const uint32_t own = threadShard();
    for (uint32_t k = 0; k < kShards; ++k) {
      if (Object* o = reserveIn((own + k) % kShards, kind)) return o;
    }
    return nullptr;
  }

  // Counts on the thread's own share when it has one.
  void addLive(ThreadSlots* mine, Kind kind, int32_t n) {
    if (mine != nullptr) {
      mine->addLive(kind, n);
    } else {
      departedLive_[static_cast<int>(kind)].fetch_add(n, std::memory_order_relaxed);
    }
  }

  // The index and object go back to the shard that owns the index.  Pools
  // only grow to the most objects ever alive at once; if even that fails,
  // the index or object is simply not reused.
  void giveBack(uint32_t index, Object* o) {
    Shard& shard = shards_[index / kLocalsPerShard];
    SpinGuard guard(shard.lock);
    try {
      shard.freeIndices.push_back(index);
      shard.pool[static_cast<int>(o->kind)].push_back(o);
    } catch (const std::bad_alloc&) {
    }
  }

  // The object takes the slot under a new generation, not yet published.
  // The caller owns the slot: under its shard's lock, or kept by its thread.
  static void renew(Slot& slot, uint32_t index, Object* o) {
    // 1 to kGenerations - 1 in turn: generation 0 would allow handle 0.
    slot.generation = slot.generation >= kGenerations - 1 ? 1 : slot.generation + 1;
    o->handle.store(slot.generation << kIndexBits | index, std::memory_order_relaxed);
    slot.object.store(o, std::memory_order_relaxed);
  }

  static Slot& slotOf(uint32_t handle) {
    const uint32_t index = handle & kIndexMask;
    return g_chunks[index >> kChunkBits].load(std::memory_order_acquire)[index & (kChunkSlots - 1)];
  }

  Object* reserveIn(uint32_t s, Kind kind) {
    Shard& shard = shards_[s];
    SpinGuard guard(shard.lock);
    uint32_t index = 0;
    bool fresh = false;
    if (!shard.freeIndices.empty()) {
      index = shard.freeIndices.back();
    } else {
      if (shard.nextLocal == kLocalsPerShard) return nullptr;
      index = s * kLocalsPerShard + shard.nextLocal;
      if (index > kMaxIndex) return nullptr;
      fresh = true;
    }
    Slot* chunk = chunkFor(index);
    if (chunk == nullptr) return nullptr;
    auto& pool = shard.pool[static_cast<int>(kind)];
    Object* o = nullptr;
    if (!pool.empty()) {
      o = pool.back();
      pool.pop_back();
    } else {
      o = makeObject(kind);
      if (o == nullptr) return nullptr;
    }
    if (fresh) {
      ++shard.nextLocal;
    } else {
      shard.freeIndices.pop_back();
    }
    renew(chunk[index & (kChunkSlots - 1)], index, o);
    return o;
  }

  static GdiObject* makeStock(int i) {
    Kind kind = Kind::Brush;
    if (i >= WHITE_PEN && i <= NULL_PEN) kind = Kind::Pen;
    if (i == SYSTEM_FONT || i == DEVICE_DEFAULT_FONT) kind = Kind::Font;
    if (i > NULL_PEN && kind != Kind::Font) return nullptr;
    auto* o = new GdiObject(kind);
    o->stock = true;
    static constexpr COLORREF kBrushColours[] = {0xFFFFFF, 0xC0C0C0, 0x808080,
                                                 0x404040, 0x000000, 0x000000};
    switch (i) {
      case WHITE_BRUSH:
      case LTGRAY_BRUSH:
      case GRAY_BRUSH:
      case DKGRAY_BRUSH:
      case BLACK_BRUSH:
        o->brush = LOGBRUSH{BS_SOLID, kBrushColours[i], 0};
        break;
      case NULL_BRUSH:
        o->brush = LOGBRUSH{BS_NULL, 0, 0};
        break;
      case WHITE_PEN:
        o->pen = PenData{PS_SOLID, 0, 0xFFFFFF};
        break;
      case BLACK_PEN:
        o->pen = PenData{PS_SOLID, 0, 0};
        break;
      case NULL_PEN:
        o->pen = PenData{PS_NULL, 0, 0};
        break;
      case SYSTEM_FONT:
        o->font = systemFontDescription(7);
        break;
      case DEVICE_DEFAULT_FONT:
        o->font = systemFontDescription(0);
        break;
    }
    return o;
  }

  Shard shards_[kShards];
  GdiObject* stock_[kStockCount] = {};
  mutable std::mutex threadsLock_;
  ThreadSlots* threads_ = nullptr;
  // Counts of ended threads, and of threads that have no ThreadSlots.
  std::atomic<int64_t> departedLive_[kKindCount] = {};
};

}  // namespace

// Zero-initialised before any constructor runs.
std::atomic<Slot*> g_chunks[kChunks];

namespace {
// Made when the library is loaded and never destroyed, so that no call
// races with its destruction at exit.
Table& g_table = *new Table;
Table& table() { return g_table; }

// The calling thread's ThreadSlots, made on first use; plain thread-local
// values, so that reading them is one load.
__attribute__((tls_model("initial-exec"))) thread_local ThreadSlots* t_slots = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local bool t_ended = false;

// Hands the thread's ThreadSlots back to the table when the thread ends.
struct ThreadEnd {
  ~ThreadEnd() {
    // Objects the thread's later exit handlers create or delete go through
    // the shards.
    t_ended = true;
    if (t_slots == nullptr) return;
    table().leave(t_slots);
    delete t_slots;
    t_slots = nullptr;
  }
};

// Makes the thread's ThreadSlots; nullptr when memory runs out or the
// thread is ending.
__attribute__((noinline)) ThreadSlots* firstThreadSlots() {
  if (t_ended) return nullptr;
  thread_local ThreadEnd end;  // registers the hand-back at thread exit
  t_slots = new (std::nothrow) ThreadSlots;
  if (t_slots != nullptr) table().enter(t_slots);
  return t_slots;
}

ThreadSlots* Table::threadSlots() {
  ThreadSlots* mine = t_slots;
  return mine != nullptr ? mine : firstThreadSlots();
}
}  // namespace

void SpinLock::lockSlow() noexcept {
  unsigned spins = 0;
  while (flag_.exchange(true, std::memory_order_acquire)) {
    while (flag_.load(std::memory_order_relaxed)) {
      if (++spins < 64) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
      } else {
        std::this_thread::yield();
      }
    }
  }
}

Object* reserveObject(Kind kind) { return table().reserve(kind); }
void retire(Object* object) { table().retire(object); }

GdiObject* stockObject(int index) { return table().stock(index); }

}  // namespace zepgdi

extern "C" UINT ZepCountLiveObjects(int kind) {
  if (kind < ZEP_OBJ_ANY || kind > ZEP_OBJ_FILE) return 0;
  return zepgdi::table().count(kind);
}
