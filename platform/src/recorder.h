// The recorder's object table, shared by the selection and deletion calls.
#pragma once

#include "dc.h"

namespace zepgdi {

// The slot of the object in the locked recording's table; the first time,
// its create record is written into the lowest free slot.  -1 when the
// table is full or memory runs out.  The caller holds the object's lock (a
// stock object has none) and holds or takes a use of it.
int tableSlot(Dc& d, GdiObject& o);

// Tells the recording that holds the deleted object in a slot: where it is
// not selected, the slot is freed with META_DELETEOBJECT; where it is
// selected, nothing is recorded and the slot stays taken for the rest of
// the recording, as the real GDI does.
void forgetInRecording(const Holder& holder, const GdiObject* object);

// Ends a recording or device under its lock: closes it, leaves the table's
// objects and hands its selections to the release list.
void closeDc(Dc& d, ReleaseList& released);

}  // namespace zepgdi
