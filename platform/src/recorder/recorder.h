// The metafile recorder: a recording's state, its object table and every
// record it writes, byte for byte as the Windows GDI does.
//
// Each function works on a recording its caller has to itself: one locked
// by the exported calls, which reach it by handle, or one private to the
// call that opened it, which no other thread can know.  One recorder, two
// ways in.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "objects/context.h"
#include "objects/objects.h"
#include "records/bytes.h"
#include "records/encode.h"
#include "records/numbers.h"
#include "records/slots.h"

namespace zepgdi {

// A recording's object table holds at most this many objects (slots 0 to
// 0xFFFE, so that mtNoObjects fits its 16 bits).
constexpr uint32_t kTableSlots = 0xFFFF;

// Windows' limit of one text output; the record's count is 16-bit.
constexpr int kMaxTextBytes = 32767;

struct Recording;

// A pen, brush or font of a private recording, or a stock object as
// private recordings select it: a plain value, its description.  No
// handle, lock or holdings: no other thread can know it.
struct PrivateObject {
  Kind kind = Kind::Pen;
  int8_t stock = -1;  // a stock object's GetStockObject number; -1 for a made one
  uint16_t slot = 0;  // a made one's slot in its recording's table plus one, 0 until selected
  const Recording* owner = nullptr;  // a made one's
  Description d;
};

// A private recording's objects: the first few in place (a bar code has
// five), the others in chunks that stay in place, all kept for its next
// opening.
class PrivateObjects {
 public:
  PrivateObjects() = default;
  PrivateObjects(const PrivateObjects&) = delete;
  PrivateObjects& operator=(const PrivateObjects&) = delete;
  // The next object, to be filled, if it is one of the first few; nullptr
  // once they are taken (then makeMore()).
  PrivateObject* makeInPlace() { return next_ != first_ + kChunk ? next_++ : nullptr; }
  // The next object beyond the first few; nullptr when memory runs out.
  PrivateObject* makeMore();
  void clear() {
    next_ = first_;
    moreTaken_ = 0;
  }

 private:
  static constexpr size_t kChunk = 8;
  PrivateObject first_[kChunk];
  PrivateObject* next_ = first_;  // the next of the first few to be taken
  std::vector<std::unique_ptr<PrivateObject[]>> more_;
  size_t moreTaken_ = 0;  // of the objects beyond the first few
};

struct Recording : Context, ObjectHolder {
  using Context::Context;
  RecordWriter writer;
  SlotMap slots{kTableSlots};
  uint16_t stockSlots[kStockCount] = {};  // the stock objects' slots plus one, 0 for none
  // Counts the openings by handle; while open, openSerial is the current
  // one, else 0 (always, for a private recording, which no object holds a
  // place in).  Written under the lock and read without it (holds()), so
  // atomic: an opening's serial never comes back.
  uint64_t openings = 0;
  std::atomic<uint64_t> openSerial{0};
  int fd = -1;  // the disk recording's file
  // A private recording's metafile, reserved when it opens, written by the
  // writer and published when it closes.
  Metafile* metafile = nullptr;
  // A private recording's pens, brushes and fonts, and its selections,
  // each at its kind's value (pen 1, brush 2, font 3; 0 unused).
  PrivateObjects made;
  PrivateObject* selected[static_cast<int>(Kind::Font) + 1] = {};
  PrivateObject*& selectedOf(Kind of) { return selected[static_cast<int>(of)]; }

  uint64_t serial() const { return openSerial.load(std::memory_order_relaxed); }
  bool holds(uint64_t serial) const override;
  void forget(uint64_t serial, uint32_t slot, const GdiObject& object) override;
};

// A new recording on the file named, emptied and held exclusively until the
// recording ends (nullptr: in memory), not yet published; a private one is
// never published and has no table entry, but has its metafile's (its close
// publishes the metafile and gives the recording back to its shard).
// nullptr when the file cannot be had or the handle table is full.
Recording* openRecording(const char* file, bool privateToCaller);

// The records of the calls, in line: each is a few stores.  False when
// memory runs out (the recording then can no longer be finished), or for a
// selection when the table is full.
bool recordSelection(Recording& r, GdiObject& o);

// A record of a point or an extent, y first, or of a value of 1 or 2
// words, put into the room kept after the records (records of at most a
// short record's room in all may be put one after another, then made()).
inline void putPair(RecordWriter& w, uint16_t function, int x, int y) {
  uint8_t* p = w.beginShort(function, 2);
  put16(p, low16(y));
  put16(p + 2, low16(x));
}
inline void putValue(RecordWriter& w, uint16_t function, uint32_t words, uint32_t value) {
  uint8_t* p = w.beginShort(function, words);
  if (words == 1) {
    put16(p, value);
  } else {
    put32(p, value);
  }
}

inline bool recordPair(Recording& r, uint16_t function, int x, int y) {
  putPair(r.writer, function, x, y);
  return r.writer.made();
}

inline bool recordValue(Recording& r, uint16_t function, uint32_t words, uint32_t value) {
  putValue(r.writer, function, words, value);
  return r.writer.made();
}

inline bool recordSaveDc(Recording& r) {
  r.writer.beginShort(kMetaSaveDc, 0);
  return r.writer.made();
}

inline bool recordRestoreDc(Recording& r, int level) {
  return recordValue(r, kMetaRestoreDc, 1, low16(level));
}

// Rectangle's parameters: bottom, right, top, left.
inline bool recordRectangle(Recording& r, int left, int top, int right, int bottom) {
  uint8_t* p = r.writer.beginShort(kMetaRectangle, 4);
  put16(p, low16(bottom));
  put16(p + 2, low16(right));
  put16(p + 4, low16(top));
  put16(p + 6, low16(left));
  return r.writer.made();
}

// META_EXTTEXTOUT: y, x, count, options 0, the bytes padded to a word.
// One character, as the interpretation line is drawn, is a record of a
// fixed size: the character and its pad byte one word.
inline bool recordCharacter(Recording& r, int x, int y, char c) {
  uint8_t* p = r.writer.beginShort(kMetaExtTextOut, 5);
  put16(p, low16(y));
  put16(p + 2, low16(x));
  put16(p + 4, 1);
  put16(p + 6, 0);
  put16(p + 8, static_cast<unsigned char>(c));
  return r.writer.made();
}
// Any text of 0 to kMaxTextBytes bytes.
bool recordText(Recording& r, int x, int y, const char* text, uint32_t count);

// Closes the recording into a metafile, published; 0 when a record was lost
// or the disk file could not be written (then emptied).  The recording ends,
// its selections handed to released; retire() it once no lock is held.
HMETAFILE closeRecording(Recording& r, ReleaseList& released);

// Ends the recording without a metafile (DeleteDC), its selections handed
// to released; retire() it once no lock is held.
void discardRecording(Recording& r, ReleaseList& released);

// closeRecording for a private recording, whose selections hold nothing,
// into the metafile reserved when it opened; the recording is given back
// (giveUnnamed), and the metafile, when it cannot be published, retired.
HMETAFILE closePrivateRecording(Recording& r);

// A new object of the recording, not yet described.
inline PrivateObject* startPrivateObject(PrivateObject* o, Recording& r, Kind kind) {
  o->kind = kind;
  o->slot = 0;
  o->owner = &r;
  return o;
}
// A pen, brush or font made for a private recording, described by
// describe(d); nullptr when memory runs out.  It lives as long as the
// recording's opening and is reached by no handle.  The first few are made
// in place, with no call; the others in chunks, out of line.
template <typename Describe>
__attribute__((noinline)) PrivateObject* makePrivateObjectInChunks(Recording& r, Kind kind,
                                                                   Describe describe) {
  PrivateObject* o = r.made.makeMore();
  if (o == nullptr) return nullptr;
  describe(startPrivateObject(o, r, kind)->d);
  return o;
}
template <typename Describe>
PrivateObject* makePrivateObject(Recording& r, Kind kind, Describe describe) {
  PrivateObject* o = r.made.makeInPlace();
  if (o == nullptr) return makePrivateObjectInChunks(r, kind, describe);
  describe(startPrivateObject(o, r, kind)->d);
  return o;
}
// The stock objects as private recordings select them, each with its
// create record, made when the library is loaded (from the descriptions
// alone, not the stock table, so that the order in which the two are made
// does not matter) and never changed.
struct PrivateStock {
  struct Entry {
    PrivateObject object;
    CreateRecord created;
  };
  Entry entries[kStockCount];
  const Entry* byNumber[kStockCount] = {};  // nullptr for numbers the layer has not
  PrivateStock();
};
extern const PrivateStock g_privateStock;

// The stock object of that GetStockObject number as private recordings
// select it, and its create record; nullptr for numbers the layer has not.
inline const PrivateStock::Entry* privateStock(int index) {
  return index >= 0 && index < kStockCount ? g_privateStock.byNumber[index] : nullptr;
}
inline const PrivateObject* privateStockObject(int index) {
  const PrivateStock::Entry* e = privateStock(index);
  return e != nullptr ? &e->object : nullptr;
}
// META_SELECTOBJECT of the slot.
inline bool writeSelect(Recording& r, uint32_t slot) {
  put16(r.writer.beginShort(kMetaSelectObject, 1), slot);
  return r.writer.made();
}

// The object's create record, made beforehand, in the lowest free slot,
// which it fits with the room kept for one short record; false when the
// table is full.
inline bool writeCreate(Recording& r, const CreateRecord& c, uint32_t* slot) {
  if (!r.slots.take(slot)) return false;
  r.writer.putMade<kLongestCreateRecord>(c.bytes, c.words);
  return true;
}

// The selection of an object whose slot the recording keeps in known (the
// slot plus one, 0 before its first selection), its create record, made
// beforehand, written at the first: false when the table is full.  For
// stock objects and objects reached by handle.
inline bool selectKept(Recording& r, const CreateRecord& c, uint16_t& known) {
  if (known == 0) {
    uint32_t slot = 0;
    if (!writeCreate(r, c, &slot)) return false;
    known = static_cast<uint16_t>(slot + 1);
  }
  return writeSelect(r, known - 1u);
}

// The first selection of the recording's own object o, of that kind: its
// create record from its description, in the lowest free slot, then its
// selection; false when the table is full.
inline bool selectFirst(Recording& r, PrivateObject& o, Kind kind) {
  uint32_t slot = 0;
  if (!r.slots.take(&slot)) return false;
  encodeCreate(r.writer.beginShort(createFunction(kind), createParamWords(kind)), kind, o.d);
  o.slot = static_cast<uint16_t>(slot + 1);
  return writeSelect(r, slot);
}

// The selection of the recording's own object o; at its first, mostly its
// only one, its create record.
inline bool selectOwn(Recording& r, PrivateObject& o) {
  if (o.slot != 0) return writeSelect(r, o.slot - 1u);
  return selectFirst(r, o, o.kind);
}

// Notes o as the recording's selected object of that kind; the one it
// replaces.
inline PrivateObject* replaceSelected(Recording& r, PrivateObject& o, Kind kind) {
  PrivateObject*& selected = r.selectedOf(kind);
  PrivateObject* previous = selected;
  selected = &o;
  return previous;
}

// SelectObject into a private recording: the records, then the selection;
// the object replaced, nullptr when the records could not be made.  For
// the stock object of that number, nullptr too for numbers the layer has
// not.
inline PrivateObject* selectPrivateStock(Recording& r, int index) {
  const PrivateStock::Entry* e = privateStock(index);
  if (e == nullptr || !selectKept(r, e->created, r.stockSlots[index])) return nullptr;
  // A stock object is never written through what a caller is handed.
  PrivateObject& o = const_cast<PrivateObject&>(e->object);
  return replaceSelected(r, o, o.kind);
}
inline PrivateObject* selectPrivate(Recording& r, PrivateObject& o) {
  if (o.stock >= 0) return selectPrivateStock(r, o.stock);
  if (o.owner != &r || !selectOwn(r, o)) return nullptr;  // another recording's, or no records
  return replaceSelected(r, o, o.kind);
}

}  // namespace zepgdi
