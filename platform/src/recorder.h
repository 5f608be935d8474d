// The recorder's object table, shared by the selection and deletion calls.
#pragma once

#include "dc.h"

namespace zepgdi {

// Writes the parameters of the object's create record into o.created, once
// its description is set.
void prepareCreateRecord(GdiObject& o);

// The slot the locked recording's table gives the object, or -1.  The
// caller holds the object's lock (a stock object has none).
inline int knownSlot(const Dc& d, const GdiObject& o) {
  if (o.permanent) return d.stockSlots[stockIndex(o)];
  const int slot = o.slotIn(d.handle.load(std::memory_order_relaxed));
  // An entry left by an earlier recording under the same handle names a
  // slot this table gives another object, or none.
  if (slot < 0 || static_cast<size_t>(slot) >= d.table.size() ||
      d.table[static_cast<size_t>(slot)] != o.handle.load(std::memory_order_relaxed)) {
    return -1;
  }
  return slot;
}
// A new slot for the object in the locked recording, its create record
// written into the lowest free slot; -1 when the table is full or memory
// runs out.  The caller holds the object's lock and holds or takes a use.
int newSlot(Dc& d, GdiObject& o);

// Records the selection of the object into the locked recording: its
// create record first when the table has no slot for it, then
// META_SELECTOBJECT.  False when the table is full or memory runs out.
inline bool recordSelection(Dc& d, GdiObject& o) {
  int slot = knownSlot(d, o);
  if (slot < 0 && (slot = newSlot(d, o)) < 0) return false;
  uint8_t* p = record(d, kMetaSelectObject, 1);
  if (p == nullptr) return false;
  put16(p, static_cast<uint32_t>(slot));
  return true;
}

// Whether the recording is still open.  Its lock is not taken, so only its
// open handle is read, atomically: a closed recording's handle never opens
// again.
inline bool isOpen(uint32_t recording) {
  Object* r = slotHolder(recording);
  if (r == nullptr || r->kind != Kind::Recording) return false;
  return __atomic_load_n(&static_cast<const Dc*>(r)->openHandle, __ATOMIC_RELAXED) == recording;
}

// Tells the recording that holds the deleted object in a slot: where it is
// not selected, the slot is freed with META_DELETEOBJECT; where it is
// selected, nothing is recorded and the slot stays taken for the rest of
// the recording, as the real GDI does.
void forgetInRecording(const Holder& holder, const GdiObject* object);

// Ends a recording or device under its lock: closes it, leaves the table's
// objects and hands its selections to the release list.
void closeDc(Dc& d, ReleaseList& released);

}  // namespace zepgdi
