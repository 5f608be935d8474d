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

#include <algorithm>
#include <cstring>

#include "records/numbers.h"
#include "system/faults.h"
#include "system/files.h"

namespace zepgdi {
namespace {

// The object's create record in the lowest free slot, then META_SELECTOBJECT
// of the slot.
bool writeCreateAndSelect(Recording& r, const Description& d, uint32_t* slot) {
  return writeCreate(r, d, slot) && writeSelect(r, *slot);
}

}  // namespace

PrivateStock::PrivateStock() {
  for (int i = 0; i < kStockCount; ++i) {
    PrivateObject& o = objects[i];
    known[i] = stockDescription(i, &o.kind, &o.d);
    o.stock = static_cast<int8_t>(i);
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
  auto* r = privateToCaller ? takeUnnamed<Recording>(Kind::Recording)
                            : reserve<Recording>(Kind::Recording);
  if (r == nullptr) {
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  // A call holding a handle of the object's last life checks the handle it
  // is open under (0 while pooled, and for a private recording always) or
  // the opening's serial under this lock; a private recording changes
  // neither but the serial, which is atomic, so it needs no lock.
  SpinGuard guard = privateToCaller ? SpinGuard() : SpinGuard(r->lock);
  r->type = DcType::Recording;
  r->writer.start();
  r->slots.clear();
  std::memset(r->stockSlots, 0, sizeof r->stockSlots);
  r->fd = fd;
  if (privateToCaller) {
    // Its state is its selections, what initialState selects; nothing reads
    // the rest.
    r->made.clear();
    const PrivateStock& stock = g_privateStock;
    r->selectedOf(Kind::Pen) = const_cast<PrivateObject*>(&stock.objects[BLACK_PEN]);
    r->selectedOf(Kind::Brush) = const_cast<PrivateObject*>(&stock.objects[WHITE_BRUSH]);
    r->selectedOf(Kind::Font) = const_cast<PrivateObject*>(&stock.objects[DEVICE_DEFAULT_FONT]);
  } else {
    initialState(r->state, DEVICE_DEFAULT_FONT);
  }
  r->openSerial.store(++r->openings, std::memory_order_relaxed);
  if (!privateToCaller) r->openHandle = r->handle.load(std::memory_order_relaxed);
  return r;
}

bool recordSelection(Recording& r, GdiObject& o) {
  if (o.permanent) return selectKept(r, o, r.stockSlots[stockIndex(o)]);
  const uint64_t serial = r.serial();
  const int known = o.slotIn(&r, serial);
  if (known >= 0) return writeSelect(r, static_cast<uint32_t>(known));
  uint32_t slot = 0;
  if (!writeCreateAndSelect(r, o, &slot)) return false;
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

constexpr size_t kRectangleBytes = 14;
constexpr size_t kCharacterBytes = 16;
// The records of a row made room for at once.
constexpr uint32_t kRowRecords = RecordWriter::kRowBytes / kCharacterBytes;

// The record every record of a row starts as: its size and function and
// the words the row's records share.  Held as its first and last eight
// bytes (a record of 9 to 16 bytes), so that it stays in registers while
// the row is written.
template <size_t kBytes>
class RowModel {
  static_assert(kBytes > 8 && kBytes <= 16 && kBytes % 2 == 0, "a short record");

 public:
  static constexpr uint32_t kParamWords = kBytes / 2 - 3;
  // The parameter words that every record of the row has.
  RowModel(uint16_t function, uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3,
           uint32_t word4 = 0) {
    uint8_t r[16];
    RecordWriter::startRecord(r, function, kParamWords);
    put16(r + 6, word0);
    put16(r + 8, word1);
    put16(r + 10, word2);
    put16(r + 12, word3);
    put16(r + 14, word4);  // past a record of 14 bytes: not copied
    std::memcpy(&head_, r, 8);
    std::memcpy(&tail_, r + kBytes - 8, 8);
  }
  void copyTo(uint8_t* p) const {
    std::memcpy(p, &head_, 8);
    std::memcpy(p + kBytes - 8, &tail_, 8);
  }

 private:
  uint64_t head_ = 0, tail_ = 0;
};

// Writes a copy of the model with put(i, record) for each record i of a row
// whose fault check passes, room made for kRowRecords at a time; the number
// recorded.
template <size_t kBytes, typename Put>
uint32_t recordRow(Recording& r, Call call, const RowModel<kBytes> model, uint32_t count, Put put) {
  constexpr uint32_t kWords = RowModel<kBytes>::kParamWords;
  uint32_t recorded = 0;
  for (uint32_t first = 0; first < count; first += kRowRecords) {
    const uint32_t last = std::min(count, first + kRowRecords);
    uint8_t* const start = r.writer.beginRow(kWords, last - first);
    if (start == nullptr) break;
    uint8_t* p = start;
    // Four records a turn: the loop's own steps cost a third of a record.
#pragma GCC unroll 4
    for (size_t i = first; i != last; ++i) {
      if (faultFor(call)) continue;
      model.copyTo(p);
      put(i, p);
      p += kBytes;
    }
    recorded += static_cast<uint32_t>(static_cast<size_t>(p - start) / kBytes);
    r.writer.endRow(p, kWords);
  }
  return recorded;
}

// Rectangle's words after the record's head: bottom, right, top, left.
template <bool kAlongY>
uint32_t rectangleRow(Recording& r, Band band, const int* edges, uint32_t count) {
  const uint32_t across0 = low16(band.across0), across1 = low16(band.across1);
  if (kAlongY) {
    const RowModel<kRectangleBytes> model(kMetaRectangle, 0, across1, 0, across0);
    return recordRow(r, Call::Rectangle, model, count, [edges](size_t i, uint8_t* p) {
      put16(p + 6, low16(edges[2 * i + 1]));  // bottom
      put16(p + 10, low16(edges[2 * i]));     // top
    });
  }
  const RowModel<kRectangleBytes> model(kMetaRectangle, across1, 0, across0, 0);
  return recordRow(r, Call::Rectangle, model, count, [edges](size_t i, uint8_t* p) {
    put16(p + 8, low16(edges[2 * i + 1]));  // right
    put16(p + 12, low16(edges[2 * i]));     // left
  });
}

// META_EXTTEXTOUT of one character: y, x, count 1, options 0, the character
// and its pad byte.
template <bool kAlongY>
uint32_t characterRow(Recording& r, int across, const int* along, const char* text,
                      uint32_t count) {
  const uint32_t at = low16(across);
  const RowModel<kCharacterBytes> model(kMetaExtTextOut, kAlongY ? 0 : at, kAlongY ? at : 0, 1, 0,
                                        0);
  return recordRow(r, Call::TextOutA, model, count, [along, text](size_t i, uint8_t* p) {
    put16(p + (kAlongY ? 6 : 8), low16(along[i]));
    put16(p + 14, static_cast<unsigned char>(text[i]));
  });
}

}  // namespace

uint32_t recordRectangleRow(Recording& r, Band band, const int* edges, uint32_t count) {
  return band.alongY ? rectangleRow<true>(r, band, edges, count)
                     : rectangleRow<false>(r, band, edges, count);
}

uint32_t recordCharacterRow(Recording& r, bool alongY, int across, const int* along,
                            const char* text, uint32_t count) {
  return alongY ? characterRow<true>(r, across, along, text, count)
                : characterRow<false>(r, across, along, text, count);
}

namespace {

// Finishes the records and writes the disk file; false when a record was
// lost or the file could not be written (then emptied).
bool finishRecords(Recording& r) {
  bool ok =
      !faultFor(Call::CloseMetaFile) && r.writer.finish(static_cast<uint16_t>(r.slots.high()));
  const ByteBuffer& bytes = r.writer.bytes();
  if (ok && r.fd >= 0) ok = writeWholeFile(r.fd, bytes.data(), bytes.size());
  if (!ok && r.fd >= 0 && ::ftruncate(r.fd, 0) != 0) {
    // Nothing more can be done: the caller sees 0 either way.
  }
  return ok;
}

// The opening ends: the holdings of this opening lapse with its serial.
// The state is left as it is: nothing reads a closed recording's state,
// and opening sets it anew.
void endOpening(Recording& r) {
  r.openSerial.store(0, std::memory_order_relaxed);
  r.saved.clear();
  r.slots.clear();
  if (r.fd >= 0) ::close(r.fd);
  r.fd = -1;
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
  const bool ok = finishRecords(r);
  endOpening(r);
  if (!ok) {
    giveUnnamed(&r);
    return 0;
  }
  return newMetafileGivingBack(r.writer.bytes(), &r);
}

PrivateObject* PrivateObjects::makeMore() {
  const size_t k = count_ - kChunk;  // the first kChunk taken
  if (k == more_.size() * kChunk) {
    try {
      more_.push_back(std::make_unique<PrivateObject[]>(kChunk));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  ++count_;
  return &more_[k / kChunk][k % kChunk];
}

}  // namespace zepgdi
