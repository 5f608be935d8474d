// The recorder's object table, shared by the selection and deletion calls.
#pragma once

#include "dc.h"

namespace zepgdi {

// Writes the parameters of the object's create record into o.created, once
// its description is set: for a pen, a brush, a font, or any of them.
inline void preparePenRecord(GdiObject& o) {
  put16(o.created, o.pen.style);
  put16(o.created + 2, low16(o.pen.width));
  put16(o.created + 4, 0);
  put32(o.created + 6, o.pen.color);
}
inline void prepareBrushRecord(GdiObject& o) {
  put16(o.created, o.brush.lbStyle);
  put32(o.created + 2, o.brush.lbColor);
  put16(o.created + 6, o.brush.lbHatch);
}
void prepareFontRecord(GdiObject& o);
void prepareCreateRecord(GdiObject& o);

// The slot the locked recording's table gives the object, or -1.  The
// caller holds the object's lock (a stock object's is never taken).
inline int knownSlot(const Dc& d, const GdiObject& o) {
  if (o.permanent) return d.stockSlots[stockIndex(o)] - 1;
  return o.slotIn(&d, d.openSerial);
}
// The first selection of the object into the locked recording: its create
// record written into the lowest free slot, then META_SELECTOBJECT.  False
// when the table is full or memory runs out.  The caller holds the
// object's lock and holds or takes a use.
bool recordFirstSelection(Dc& d, GdiObject& o);

// Records the selection of the object into the locked recording: its
// create record first when the table has no slot for it, then
// META_SELECTOBJECT.  False when the table is full or memory runs out.
inline bool recordSelection(Dc& d, GdiObject& o) {
  const int slot = knownSlot(d, o);
  if (slot < 0) return recordFirstSelection(d, o);
  uint8_t* p = record(d, kMetaSelectObject, 1);
  if (p == nullptr) return false;
  put16(p, static_cast<uint32_t>(slot));
  return true;
}

// Whether the holder entry's recording is still in the same opening.  Its
// lock is not taken, so only its open serial is read, atomically: an
// opening's serial never comes back.
inline bool isOpen(const Holder& h) {
  return h.recording != nullptr &&
         __atomic_load_n(&h.recording->openSerial, __ATOMIC_RELAXED) == h.serial;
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
