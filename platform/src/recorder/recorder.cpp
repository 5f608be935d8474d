// The metafile recorder: memory and disk recordings, the object table, the
// records of the calls and closing a recording into a metafile.
//
// What is recorded, byte for byte as the Windows GDI does: creating an
// object records nothing; the first selection of an object into a
// recording writes its create record into the lowest free slot of the
// table, then META_SELECTOBJECT; a later one only META_SELECTOBJECT of its
// slot; deleting an object the table holds writes META_DELETEOBJECT and
// frees the slot, unless the recording has it selected: then nothing is
// written, ever, and the slot stays taken.  A disk recording holds its file
// exclusively and writes it whole when it closes.
#include "recorder/recorder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "records/numbers.h"
#include "system/faults.h"
#include "system/files.h"

namespace zepgdi {
namespace {

// The object's create record in the lowest free slot, then META_SELECTOBJECT
// of the slot.
bool writeCreateAndSelect(Recording& r, const CreateRecord& c, uint32_t* slot) {
  return writeCreate(r, c, slot) && writeSelect(r, *slot);
}

}  // namespace

PrivateStock::PrivateStock() {
  for (int i = 0; i < kStockCount; ++i) {
    Entry& e = entries[i];
    PrivateObject& o = e.object;
    o.stock = static_cast<int8_t>(i);
    if (!stockDescription(i, &o.kind, &o.d)) continue;
    makeCreateRecord(e.created, o.kind, o.d);
    byNumber[i] = &e;
  }
}

const PrivateStock g_privateStock;

bool Recording::holds(uint64_t serial) const { return serial != 0 && this->serial() == serial; }

void Recording::forget(uint64_t serial, uint32_t slot, const GdiObject& object) {
  SpinGuard guard(lock);
  if (this->serial() != serial || state.selects(&object)) return;
  put16(writer.beginShort(kMetaDeleteObject, 1), slot);
  writer.made();
  slots.release(slot);
}

Recording* openRecording(const char* file, bool privateToCaller) {
  int fd = -1;
  if (file != nullptr) {
    fd = openRegularFile(file, O_WRONLY | O_CREAT, LOCK_EX, true);
    if (fd < 0) return nullptr;
  }
  Metafile* metafile = nullptr;
  auto* r = privateToCaller
                ? takeUnnamed<Recording, Metafile>(Kind::Recording, Kind::Metafile, &metafile)
                : reserve<Recording>(Kind::Recording);
  if (r == nullptr) {
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  // A call holding a handle of the object's last life checks the handle it
  // is open under (0 while pooled) or the opening's serial under this lock.
  // A private recording has neither: it is never a handle's, nor does any
  // object hold a place in it (its own objects end with it), so it needs no
  // lock.
  SpinGuard guard = privateToCaller ? SpinGuard() : SpinGuard(r->lock);
  r->type = DcType::Recording;
  // A private recording writes straight into its metafile.
  r->writer.start(privateToCaller ? &metafile->bytes : nullptr);
  r->slots.clear();
  std::memset(r->stockSlots, 0, sizeof r->stockSlots);
  r->fd = fd;
  r->metafile = metafile;
  if (privateToCaller) {
    // Its state is its selections, what initialState selects; nothing reads
    // the rest.
    r->made.clear();
    const PrivateStock& stock = g_privateStock;
    r->selectedOf(Kind::Pen) = const_cast<PrivateObject*>(&stock.entries[BLACK_PEN].object);
    r->selectedOf(Kind::Brush) = const_cast<PrivateObject*>(&stock.entries[WHITE_BRUSH].object);
    r->selectedOf(Kind::Font) =
        const_cast<PrivateObject*>(&stock.entries[DEVICE_DEFAULT_FONT].object);
  } else {
    initialState(r->state, DEVICE_DEFAULT_FONT);
    r->openSerial.store(++r->openings, std::memory_order_relaxed);
    r->openHandle = r->handle.load(std::memory_order_relaxed);
  }
  return r;
}

bool recordSelection(Recording& r, GdiObject& o) {
  if (o.permanent) return selectKept(r, o.created, r.stockSlots[stockIndex(o)]);
  const uint64_t serial = r.serial();
  const int known = o.slotIn(&r, serial);
  if (known >= 0) return writeSelect(r, static_cast<uint32_t>(known));
  uint32_t slot = 0;
  if (!writeCreateAndSelect(r, o.created, &slot)) return false;
  // Without memory for the holding the records stay, and the slot is never
  // used again.
  return o.addHolding(Holding{&r, serial, slot});
}

bool recordText(Recording& r, int x, int y, const char* text, uint32_t count) {
  uint8_t* p = r.writer.begin(kMetaExtTextOut, 4 + (count + 1) / 2);
  if (p == nullptr) return false;
  put16(p, low16(y));
  put16(p + 2, low16(x));
  put16(p + 4, count);
  put16(p + 6, 0);
  if (count != 0) std::memcpy(p + 8, text, count);
  if (count % 2 != 0) p[8 + count] = 0;
  return r.writer.made();
}

namespace {

// Ends the disk recording's hold of its file.
void closeFile(Recording& r) {
  ::close(r.fd);
  r.fd = -1;
}

// Finishes the records and writes the disk file, then closes it; false
// when a record was lost or the file could not be written (then emptied).
bool finishRecords(Recording& r) {
  bool ok =
      !faultFor(Call::CloseMetaFile) && r.writer.finish(static_cast<uint16_t>(r.slots.high()));
  if (r.fd >= 0) {
    const ByteBuffer& bytes = r.writer.bytes();
    if (ok) ok = writeWholeFile(r.fd, bytes.data(), bytes.size());
    if (!ok && ::ftruncate(r.fd, 0) != 0) {
      // Nothing more can be done: the caller sees 0 either way.
    }
    closeFile(r);
  }
  return ok;
}

// The opening ends: the holdings of this opening lapse with its serial.
// The state and the object table are left as they are: nothing reads a
// closed recording's, and opening sets them anew.
void endOpening(Recording& r) {
  r.openSerial.store(0, std::memory_order_relaxed);
  r.saved.clear();
  if (r.fd >= 0) closeFile(r);
}

}  // namespace

HMETAFILE closeRecording(Recording& r, ReleaseList& released) {
  const HMETAFILE result = finishRecords(r) ? newMetafile(r.writer.bytes()) : 0;
  discardRecording(r, released);
  return result;
}

void discardRecording(Recording& r, ReleaseList& released) {
  r.openHandle = 0;
  released.addState(r.state);
  for (const DcState& s : r.saved) released.addState(s);
  endOpening(r);
}

HMETAFILE closePrivateRecording(Recording& r) {
  // Its opening has no serial and no saved states to end (see
  // openRecording), and finishing it closes its file.
  const bool ok = finishRecords(r);
  Metafile& m = *r.metafile;
  const HMETAFILE result = ok ? publishMetafile(m) : 0;
  giveUnnamed(&r);
  if (!ok) retire(&m);
  return result;
}

PrivateObject* PrivateObjects::makeMore() {
  const size_t k = moreTaken_;
  if (k == more_.size() * kChunk) {
    try {
      more_.push_back(std::make_unique<PrivateObject[]>(kChunk));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  ++moreTaken_;
  return &more_[k / kChunk][k % kChunk];
}

}  // namespace zepgdi
