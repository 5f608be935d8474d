// Shared internals of the platform layer: the object kinds, the one handle
// table, small locks, the little-endian byte buffer and the fault check.
//
// Every object lives in a pool of its kind and is reached through a 32-bit
// handle: 20 bits of slot index and 12 bits of generation, so a stale handle
// no longer matches its slot.  Lookups are lock-free (two atomic loads);
// creating and releasing take the lock of one of 64 shards, chosen by the
// calling thread, so independent threads do not contend.  Pooled objects are
// never returned to the heap: a late lookup through a stale pointer still
// reads valid memory of the right type.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "canvas.h"
#include "zepgdi.h"
#include "zepgdi_faults.h"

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

// A lock for short critical sections that are almost never contended.
class SpinLock {
 public:
  void lock() noexcept {
    if (!flag_.exchange(true, std::memory_order_acquire)) return;
    lockSlow();
  }
  bool try_lock() noexcept { return !flag_.exchange(true, std::memory_order_acquire); }
  void unlock() noexcept { flag_.store(false, std::memory_order_release); }

 private:
  void lockSlow() noexcept;
  std::atomic<bool> flag_{false};
};

class SpinGuard {
 public:
  explicit SpinGuard(SpinLock& lock) : lock_(lock) { lock_.lock(); }
  ~SpinGuard() { lock_.unlock(); }
  SpinGuard(const SpinGuard&) = delete;
  SpinGuard& operator=(const SpinGuard&) = delete;

 private:
  SpinLock& lock_;
};

// Little-endian stores and loads, whatever the host's byte order.
inline void put16(uint8_t* p, uint32_t v) {
  const uint16_t w = static_cast<uint16_t>(v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(p, &w, 2);
#else
  p[0] = static_cast<uint8_t>(w);
  p[1] = static_cast<uint8_t>(w >> 8);
#endif
}
inline void put32(uint8_t* p, uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(p, &v, 4);
#else
  put16(p, v);
  put16(p + 2, v >> 16);
#endif
}
inline uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t get32(const uint8_t* p) {
  return get16(p) | static_cast<uint32_t>(get16(p + 2)) << 16;
}

// A growable byte buffer that reports failure instead of throwing and keeps
// its capacity across reuse.
class ByteBuffer {
 public:
  const uint8_t* data() const { return data_.get(); }
  uint8_t* data() { return data_.get(); }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  void clear() { size_ = 0; }
  // n more bytes at the end (uninitialised); nullptr when memory runs out.
  uint8_t* grow(size_t n) {
    if (n <= capacity_ - size_) {
      uint8_t* at = data_.get() + size_;
      size_ += n;
      return at;
    }
    return growSlow(n);
  }
  // The same within the present capacity only: nullptr when it would have to
  // grow, and nothing is changed.
  uint8_t* growInPlace(size_t n) {
    if (n > capacity_ - size_) return nullptr;
    uint8_t* at = data_.get() + size_;
    size_ += n;
    return at;
  }
  // Exactly these bytes, in an allocation of exactly that size.
  bool assignExact(const uint8_t* bytes, size_t n);
  void swap(ByteBuffer& other) noexcept;
  void release() {
    data_.reset();
    size_ = capacity_ = 0;
  }

 private:
  uint8_t* growSlow(size_t n);
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// ---- Objects ----------------------------------------------------------

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  const Kind kind;
  // The handle it was last given; atomic so that a late check through a
  // stale pointer reads it safely.
  std::atomic<uint32_t> handle{0};
};

// An object that can be deleted while in use: it is destroyed when the last
// use ends.  Used by pens, brushes, fonts (selections) and metafiles (play).
struct Shared : Object {
  using Object::Object;
  std::atomic<int> uses{0};
  std::atomic<bool> deletePending{false};
  std::atomic<bool> destroying{false};
  void resetShared() {
    uses.store(0, std::memory_order_relaxed);
    deletePending.store(false, std::memory_order_relaxed);
    destroying.store(false, std::memory_order_relaxed);
  }
};

struct PenData {
  UINT style = PS_SOLID;
  LONG width = 0;
  COLORREF color = 0;
};

// Pens, brushes and fonts.  Their description is fixed from creation on.
struct GdiObject : Shared {
  using Shared::Shared;
  bool stock = false;
  PenData pen;
  LOGBRUSH brush{};
  LOGFONTA font{};

  // Recordings whose object table holds this object.
  SpinLock holdersLock;
  uint32_t holders[4] = {};
  unsigned holderCount = 0;
  std::vector<uint32_t> moreHolders;
  bool addHolder(uint32_t recording);
  void removeHolder(uint32_t recording);
};

// The metafile header in front of every recording: 18 bytes, 9 words.
constexpr size_t kHeaderBytes = 18;
constexpr uint16_t kHeaderWords = kHeaderBytes / 2;

// The recorder's little-endian writer: the header in front, records after
// it; mtSize and mtMaxRecord kept as records are appended.
class RecordWriter {
 public:
  void start();
  // The parameter bytes of a new record of paramWords words; nullptr when
  // memory runs out (the recording is then marked failed).
  uint8_t* append(uint16_t function, uint32_t paramWords) {
    const uint32_t words = 3 + paramWords;
    uint8_t* record = failed_ ? nullptr : buf_.grow(static_cast<size_t>(words) * 2);
    if (record == nullptr) {
      failed_ = true;
      return nullptr;
    }
    return startRecord(record, function, words);
  }
  // The same when the buffer has room already; nullptr (and nothing
  // changed, nothing marked) when it would have to grow or has failed.
  uint8_t* appendInPlace(uint16_t function, uint32_t paramWords) {
    const uint32_t words = 3 + paramWords;
    uint8_t* record = failed_ ? nullptr : buf_.growInPlace(static_cast<size_t>(words) * 2);
    return record != nullptr ? startRecord(record, function, words) : nullptr;
  }
  // Appends META_EOF and fills the header.
  bool finish(uint16_t objects);
  bool failed() const { return failed_; }
  ByteBuffer& bytes() { return buf_; }

 private:
  uint8_t* startRecord(uint8_t* record, uint16_t function, uint32_t words) {
    put32(record, words);
    put16(record + 4, function);
    if (words > maxRecord_) maxRecord_ = words;
    return record + 6;
  }

  ByteBuffer buf_;
  uint32_t maxRecord_ = 0;
  bool failed_ = false;
};

struct DcState {
  int mapMode = MM_TEXT;
  LONG winOrgX = 0, winOrgY = 0, winExtX = 1, winExtY = 1;
  LONG vpOrgX = 0, vpOrgY = 0, vpExtX = 1, vpExtY = 1;
  GdiObject* pen = nullptr;
  GdiObject* brush = nullptr;
  GdiObject* font = nullptr;
  int bkMode = OPAQUE;
  COLORREF bkColor = 0xFFFFFF;
  COLORREF textColor = 0;
  UINT textAlign = TA_LEFT | TA_TOP;
};

enum class DcType : uint8_t { Recording, Raster, Vector };

// A recording (Kind::Recording) or a raster or vector device (Kind::Dc).
struct Dc : Object {
  using Object::Object;
  SpinLock lock;
  DcType type = DcType::Recording;
  bool open = false;  // false once closed or deleted
  DcState state;
  std::vector<DcState> saved;

  // Recording.
  RecordWriter writer;
  std::vector<uint32_t> table;  // object table: handle per slot, 0 free
  uint16_t highWater = 0;
  int fd = -1;  // the disk recording's file

  // Device.
  std::unique_ptr<Canvas> canvas;
  int horzRes = 0, vertRes = 0, horzSize = 0, vertSize = 0;
  int logPixelsX = 0, logPixelsY = 0;
  CanvasFont canvasFont;  // kept to reuse the face string's storage
};

struct Metafile : Shared {
  using Shared::Shared;
  ByteBuffer bytes;
};

struct GlobalBlock : Object {
  using Object::Object;
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
  std::atomic<int> locks{0};
  std::atomic<bool> freeing{false};
};

struct File : Object {
  using Object::Object;
  std::atomic<int> fd{-1};
  bool canRead = false;
  bool canWrite = false;
};

// ---- Handle table -----------------------------------------------------

// A handle is 20 bits of slot index and 12 bits of generation.
constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
// The highest index stays unused, so no handle is ever 0xFFFFFFFF
// (INVALID_HANDLE_VALUE); generation 0 is skipped, so none is 0.
constexpr uint32_t kMaxIndex = kIndexMask - 1;
constexpr uint32_t kChunkBits = 12;
constexpr uint32_t kChunkSlots = 1u << kChunkBits;
constexpr uint32_t kChunks = (kIndexMask + 1) / kChunkSlots;

struct Slot {
  std::atomic<uint32_t> handle{0};  // the live handle, 0 when free
  std::atomic<Object*> object{nullptr};
  uint32_t generation = 0;  // changed under the owning shard's lock
};

// The slots, in chunks made on first use and never freed.
extern std::atomic<Slot*> g_chunks[kChunks];

// The object in the handle's slot while the handle is live.
inline Object* slotObject(uint32_t handle) {
  const uint32_t index = handle & kIndexMask;
  if (index - 1 >= kMaxIndex) return nullptr;  // 0 and the unused top index
  const Slot* chunk = g_chunks[index >> kChunkBits].load(std::memory_order_acquire);
  if (chunk == nullptr) return nullptr;
  const Slot& slot = chunk[index & (kChunkSlots - 1)];
  if (slot.handle.load(std::memory_order_acquire) != handle) return nullptr;
  return slot.object.load(std::memory_order_relaxed);
}

// A new object of that kind, not yet reachable: fill it, then publish().
// nullptr when the table is full or memory runs out.
Object* reserveObject(Kind kind);
template <typename T>
T* reserve(Kind kind) {
  return static_cast<T*>(reserveObject(kind));
}
inline void publish(Object* object) {
  const uint32_t index = object->handle & kIndexMask;
  g_chunks[index >> kChunkBits]
      .load(std::memory_order_acquire)[index & (kChunkSlots - 1)]
      .handle.store(object->handle, std::memory_order_release);
}
// Makes the handle unreachable and returns the object to its pool.
void retire(Object* object);

// The object behind a handle if it is of that kind; nullptr otherwise.
inline Object* lookupObject(uint32_t handle, Kind kind) {
  Object* o = slotObject(handle);
  return o != nullptr && o->kind == kind ? o : nullptr;
}
template <typename T>
T* lookup(uint32_t handle, Kind kind) {
  return static_cast<T*>(lookupObject(handle, kind));
}
// A pen, brush or font, stock objects included (deleted ones too).
inline GdiObject* lookupGdi(uint32_t handle) {
  Object* o = slotObject(handle);
  if (o == nullptr || (o->kind != Kind::Pen && o->kind != Kind::Brush && o->kind != Kind::Font)) {
    return nullptr;
  }
  return static_cast<GdiObject*>(o);
}
// A recording or device, open or not.
inline Dc* lookupDc(uint32_t handle) {
  Object* o = slotObject(handle);
  if (o == nullptr || (o->kind != Kind::Recording && o->kind != Kind::Dc)) return nullptr;
  return static_cast<Dc*>(o);
}

GdiObject* stockObject(int index);  // nullptr for unknown indices

// ---- Object lifetime ----------------------------------------------------

// A selection or saved state takes a use; stock objects are not counted.
void retainGdi(GdiObject* object);
void releaseGdi(GdiObject* object);
void destroyGdi(GdiObject* object);  // called once, when deleted and unused

// Tells one recording that holds the object in its table that the object
// is deleted.  As the real GDI does: where it is not selected, the slot is
// freed with META_DELETEOBJECT; where it is selected, nothing is recorded
// and the slot stays taken for the rest of the recording.
void forgetInRecording(uint32_t recording, GdiObject* object);
// The same for every recording that holds it.
void forgetInHolders(GdiObject* object);

// A table slot taken by a deleted object; no handle has this value.
constexpr uint32_t kDeadSlot = 0xFFFFFFFF;

// A metafile taken for reading (one use), or nullptr; give it back after.
Metafile* takeMetafile(HMETAFILE h);
void giveMetafile(Metafile* m);

bool freeGlobal(HGLOBAL h);  // false for a handle that is no block

// ---- Faults -------------------------------------------------------------

// True when the installed plan makes this call fail.  Only the test build
// has a plan; in the shipped library no call asks.
#ifdef ZEP_FAULTS
extern std::atomic<FaultPlan*> g_faultPlan;
bool askFaultPlan(FaultPlan* plan, Call call, int detail);
inline bool faultFor(Call call, int detail = 0) {
  FaultPlan* plan = g_faultPlan.load(std::memory_order_acquire);
  return plan != nullptr && askFaultPlan(plan, call, detail);
}
#else
constexpr bool faultFor(Call /*call*/, int /*detail*/ = 0) { return false; }
#endif

}  // namespace zepgdi
