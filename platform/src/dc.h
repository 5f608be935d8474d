// Device contexts inside the layer: locking one by handle, releasing the
// objects a call gives up once its lock is dropped, and the recorder's
// record writers.
#pragma once

#include "internal.h"

namespace zepgdi {

// Metafile record functions.
enum : uint16_t {
  kMetaEof = 0x0000,
  kMetaSaveDc = 0x001E,
  kMetaSetBkMode = 0x0102,
  kMetaSetMapMode = 0x0103,
  kMetaRestoreDc = 0x0127,
  kMetaSelectObject = 0x012D,
  kMetaSetTextAlign = 0x012E,
  kMetaDeleteObject = 0x01F0,
  kMetaSetBkColor = 0x0201,
  kMetaSetTextColor = 0x0209,
  kMetaSetWindowOrg = 0x020B,
  kMetaSetWindowExt = 0x020C,
  kMetaSetViewportOrg = 0x020D,
  kMetaSetViewportExt = 0x020E,
  kMetaCreatePenIndirect = 0x02FA,
  kMetaCreateFontIndirect = 0x02FB,
  kMetaCreateBrushIndirect = 0x02FC,
  kMetaRectangle = 0x041B,
  kMetaTextOut = 0x0521,
  kMetaExtTextOut = 0x0A32,
};

// Holds the lock of an open recording or device for the scope; empty when
// the handle is not one.
class DcLock {
 public:
  explicit DcLock(HDC h) {
    Dc* d = lookupDc(h);
    if (d == nullptr) return;
    d->lock.lock();
    // The handle may have been closed, or the object reused, meanwhile:
    // closing clears open under this lock, reuse gives a new handle.
    if (d->handle.load(std::memory_order_relaxed) != h || !d->open) {
      d->lock.unlock();
      return;
    }
    dc_ = d;
  }
  ~DcLock() { unlock(); }
  DcLock(const DcLock&) = delete;
  DcLock& operator=(const DcLock&) = delete;

  explicit operator bool() const { return dc_ != nullptr; }
  Dc* operator->() const { return dc_; }
  Dc& operator*() const { return *dc_; }
  bool recording() const { return dc_->type == DcType::Recording; }
  void unlock() {
    if (dc_ != nullptr) dc_->lock.unlock();
    dc_ = nullptr;
  }

 private:
  Dc* dc_ = nullptr;
};

// The short path of the calls that recording makes most often (Rectangle,
// TextOutA): the open recording behind the handle, locked, provided no fault
// plan is installed and the lock is free at once; nullptr in every other
// case, and the caller takes its general path through DcLock, which waits
// for the lock and tells the cases apart.  It makes no calls, so the short
// path saves no registers.
inline Dc* tryLockRecording(HDC h) {
#ifdef ZEP_FAULTS
  if (g_faultPlan.load(std::memory_order_relaxed) != nullptr) return nullptr;
#endif
  Object* o = slotObject(h);
  // Recordings are never reused as devices: the kind settles the type.
  if (o == nullptr || o->kind != Kind::Recording) return nullptr;
  Dc* d = static_cast<Dc*>(o);
  if (!d->lock.try_lock()) return nullptr;
  // As in DcLock: closed, or reused under another handle, meanwhile.
  if (d->handle.load(std::memory_order_relaxed) != h || !d->open) {
    d->lock.unlock();
    return nullptr;
  }
  return d;
}

// Objects a call stops using; released after the DC's lock is dropped,
// since the last release of a deleted object records into recordings.
class ReleaseList {
 public:
  ReleaseList() = default;
  ~ReleaseList() { releaseAll(); }
  ReleaseList(const ReleaseList&) = delete;
  ReleaseList& operator=(const ReleaseList&) = delete;

  void add(GdiObject* o);
  void addState(const DcState& s) {
    add(s.pen);
    add(s.brush);
    add(s.font);
  }
  void releaseAll();

 private:
  GdiObject* inline_[12] = {};
  unsigned count_ = 0;
  std::vector<GdiObject*> more_;
};

// A new raster or vector device over the canvas, open but not yet
// published; nullptr when the handle table is full.
Dc* newDevice(DcType type, std::unique_ptr<Canvas> canvas);

// The state a new recording or device starts with.
void initialState(DcState& s, int defaultFont);

// The low 16 bits, as the format stores coordinates and sizes.
inline uint16_t low16(int32_t v) { return static_cast<uint16_t>(v); }

// Writes a record into a locked recording; nullptr when memory runs out.
inline uint8_t* record(Dc& d, uint16_t function, uint32_t paramWords) {
  return d.writer.append(function, paramWords);
}

// The slot of the object in the recording's table, written there (create
// record, lowest free slot) when the recording has not seen it; -1 when
// memory runs out.
int tableSlot(Dc& d, GdiObject* o);

// Selects a pen, brush or font (deleted or not) into a recording or
// device; the previous object of that kind, 0 on failure.
HGDIOBJ selectInto(HDC hdc, GdiObject* o);

// The recording's or device's selected pen, brush and font, each with a use
// taken (give them back with releaseGdi); false for a bad handle.
bool takeSelection(HDC hdc, GdiObject* selection[3]);

// Ends a recording or device under its lock: closes it, forgets the table's
// objects and hands its selections to the release list.
void closeDc(Dc& d, ReleaseList& released);

}  // namespace zepgdi
