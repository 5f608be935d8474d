// The objects that can be deleted while in use, and their one lifetime path:
// pens, brushes and fonts (in use while selected or saved) and metafiles (in
// use while read or played).  A deleted object in use can no longer be
// found for a new use, and is destroyed when its last use ends.
//
// A holder of a drawing object (a recording's object table) registers with
// the object to hear of its deletion; the objects know nothing else of
// their holders.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "objects/handles.h"
#include "records/bytes.h"
#include "records/encode.h"
#include "records/numbers.h"
#include "system/faults.h"
#include "system/sync.h"
#include "zepgdi.h"

namespace zepgdi {

struct Shared : Object {
  using Object::Object;
  // The object's lock guards uses and deleted, and for drawing objects
  // their holdings.  A pooled object is unused, and a drawing object's
  // holdings are cleared, when it goes.
  int uses = 0;
  // Also cleared by a new reservation without the lock (see revive), so
  // atomic.
  std::atomic<bool> deleted{false};
  bool permanent = false;  // a stock object: never counted, never deleted
};

// Under the object's lock: whether h is still its handle and it is not
// deleted.  Deleted is read first, with acquire: a call still holding an
// old handle then sees the deletion, or a new life whose handle was stored
// before it began (see revive), never the old handle in a new life.
inline bool liveAs(const Shared& o, uint32_t h) {
  if (o.deleted.load(std::memory_order_acquire)) return false;
  raceWindow(Window::BetweenChecks);
  return o.handle.load(std::memory_order_relaxed) == h;
}

// The object's lock for what follows; none for a stock object, which never
// changes.
inline SpinGuard guardOf(Shared& o) { return o.permanent ? SpinGuard() : SpinGuard(o.lock); }

// A new use of the object found by handle h: false when h is no longer its
// handle or it is deleted.
inline bool acquire(Shared& o, uint32_t h) {
  if (o.permanent) return true;
  SpinGuard guard(o.lock);
  if (!liveAs(o, h)) return false;
  ++o.uses;
  return true;
}
// Another use of an object the caller holds a use of already.
inline void retain(Shared& o) {
  if (o.permanent) return;
  SpinGuard guard(o.lock);
  ++o.uses;
}
// Gives a use back; the last use of a deleted object destroys it.
void release(Shared& o);
// A newly reserved object starts undeleted (and unused, as it went).  No
// lock is needed: a call still holding an old handle checks deleted, then
// the handle, under the lock (liveAs); the new handle was stored before,
// so it sees either the deletion or a handle not its own.
inline void revive(Shared& o) { o.deleted.store(false, std::memory_order_release); }

struct PenData {
  UINT style = PS_SOLID;
  LONG width = 0;
  COLORREF color = 0;
};

// What a pen, brush or font is, fixed from its creation on.
struct Description {
  PenData pen;
  LOGBRUSH brush{};
  LOGFONTA font{};
  // A font's face name length up to its NUL, LF_FACESIZE without one.
  uint8_t faceLength = 0;
};

// The create record of an object that many recordings select (one reached
// by handle, a stock object): made once with the object, so that each first
// selection into a recording copies it.
struct CreateRecord {
  uint8_t bytes[kLongestCreateRecord] = {};  // the whole record
  uint8_t words = 0;
};

struct GdiObject;

// Who holds a drawing object, told when the object is deleted.
class ObjectHolder {
 public:
  // Whether a holding registered under serial still counts.  Read without
  // the holder's lock, so that the object can tell it under its own.
  virtual bool holds(uint64_t serial) const = 0;
  // The object was deleted: the holding registered under serial, with the
  // holder's own number for the object, ends.  Called with no object lock
  // held.
  virtual void forget(uint64_t serial, uint32_t slot, const GdiObject& object) = 0;

 protected:
  ~ObjectHolder() = default;
};

struct Holding {
  ObjectHolder* holder;
  uint64_t serial;
  uint32_t slot;
  bool counts() const { return holder != nullptr && holder->holds(serial); }
};

// Pens, brushes and fonts reached by handle.
struct GdiObject : Shared, Description {
  using Shared::Shared;
  CreateRecord created;
  // Under the lock (or the holder's own, for an object nobody else can
  // reach): who holds it, rarely more than one.
  Holding firstHolding{nullptr, 0, 0};
  std::vector<Holding> moreHoldings;

  // The holder's number for it in the holding under serial, or -1.
  int slotIn(const ObjectHolder* holder, uint64_t serial) const {
    if (firstHolding.holder == holder && firstHolding.serial == serial) {
      return static_cast<int>(firstHolding.slot);
    }
    return moreHoldings.empty() ? -1 : slotInMore(holder, serial);
  }
  // Registers a holding, in place of one that no longer counts; false when
  // memory runs out.
  bool addHolding(const Holding& h) {
    if (!firstHolding.counts()) {
      firstHolding = h;
      return true;
    }
    return addMoreHolding(h);
  }
  void clearHoldings() {
    firstHolding = Holding{nullptr, 0, 0};
    moreHoldings.clear();
  }

 private:
  int slotInMore(const ObjectHolder* holder, uint64_t serial) const;
  bool addMoreHolding(const Holding& h);
};

// The pen and brush styles the layer makes; CreatePen and
// CreateBrushIndirect refuse others, for handles and private recordings
// alike.
inline bool penStyleKnown(int style) { return style >= PS_SOLID && style <= PS_INSIDEFRAME; }
inline bool brushStyleKnown(UINT style) {
  return style == BS_SOLID || style == BS_NULL || style == BS_HATCHED;
}

// Sets the description of a new pen, brush or font.
inline void describePen(Description& d, UINT style, LONG width, COLORREF color) {
  d.pen = PenData{style, width, color};
}
inline void describeBrush(Description& d, const LOGBRUSH& brush) { d.brush = brush; }
inline void describeFont(Description& d, const LOGFONTA& font) {
  d.font = font;
  d.faceLength = static_cast<uint8_t>(strnlen(font.lfFaceName, LF_FACESIZE));
}

// The create record of an object of that kind (a pen, brush or font): its
// function, its parameter words, and its parameters from its description.
constexpr uint16_t createFunction(Kind kind) {
  return kind == Kind::Pen     ? kMetaCreatePenIndirect
         : kind == Kind::Brush ? kMetaCreateBrushIndirect
                               : kMetaCreateFontIndirect;
}
constexpr uint32_t createParamWords(Kind kind) {
  const size_t bytes = kind == Kind::Pen     ? kPenRecordBytes
                       : kind == Kind::Brush ? kBrushRecordBytes
                                             : kFontRecordBytes;
  return static_cast<uint32_t>(bytes / 2);
}
inline void encodeCreate(uint8_t* p, Kind kind, const Description& d) {
  if (kind == Kind::Pen) {
    encodePen(p, d.pen.style, d.pen.width, d.pen.color);
  } else if (kind == Kind::Brush) {
    encodeBrush(p, d.brush);
  } else {
    encodeFont(p, d.font, d.faceLength);
  }
}
inline void makeCreateRecord(CreateRecord& c, Kind kind, const Description& d) {
  const uint32_t words = createParamWords(kind);
  c.words = static_cast<uint8_t>(3 + words);
  encodeCreate(RecordWriter::startRecord(c.bytes, createFunction(kind), words), kind, d);
}
constexpr size_t descriptionSize(Kind kind) {
  return kind == Kind::Pen     ? sizeof(LOGPEN)
         : kind == Kind::Brush ? sizeof(LOGBRUSH)
                               : sizeof(LOGFONTA);
}
// The first n bytes (1 up to its size) of the description of an object of
// that kind, as GetObjectA writes it; a font's face name only up to its
// NUL.
inline int describeInto(Kind kind, const Description& d, size_t n, uint8_t* out) {
  if (kind == Kind::Pen) {
    const LOGPEN pen{d.pen.style, POINT{d.pen.width, 0}, d.pen.color};
    std::memcpy(out, &pen, n);
  } else if (kind == Kind::Brush) {
    std::memcpy(out, &d.brush, n);
  } else {
    constexpr size_t kFaceOffset = offsetof(LOGFONTA, lfFaceName);
    const size_t faceBytes = std::min<size_t>(d.faceLength + 1u, LF_FACESIZE);
    std::memcpy(out, &d.font, std::min(n, kFaceOffset + faceBytes));
    if (n == sizeof d.font) out[sizeof d.font - 1] = 0;
  }
  return static_cast<int>(n);
}
// GetObjectA's answer: the size for no out, else the first c bytes (0 for
// c below 1).
inline int describeObject(Kind kind, const Description& d, int c, void* out) {
  const size_t size = descriptionSize(kind);
  if (out == nullptr) return static_cast<int>(size);
  if (c <= 0) return 0;
  return describeInto(kind, d, std::min(static_cast<size_t>(c), size), static_cast<uint8_t*>(out));
}

// A pen, brush or font, deleted or not, stock objects included.
GdiObject* lookupGdi(uint32_t h);

// Deletes the drawing object found by h: false when h is no longer its
// handle or it is deleted already.  It goes at once when unused; otherwise
// its holders are told and it goes with its last use.
bool deleteGdiObject(GdiObject& o, uint32_t h);

// Under the object's lock: whether GetObjectA may still describe it (h its
// handle, and undeleted or still in use).
bool describable(const GdiObject& o, uint32_t h);

// The stock objects, by GetStockObject number; nullptr for numbers the
// layer has not.
// Made when the library is loaded and never changed.  Each sits in
// permanent entry kFirstStockEntry + its number under generation 1.
constexpr int kStockCount = DEVICE_DEFAULT_FONT + 1;
constexpr uint32_t kFirstStockEntry = 1;
static_assert(kFirstStockEntry + kStockCount <= kPermanentEntries, "the stock objects fit");
GdiObject* stockObject(int index);
uint32_t stockHandle(int index);  // 0 for an unknown number
// The stock objects' descriptions, as the stock table holds them; false
// for numbers the layer has not.
bool stockDescription(int index, Kind* kind, Description* d);
// The stock object's GetStockObject number, for a stock object.
inline int stockIndex(const GdiObject& o) {
  return static_cast<int>(indexOf(o.handle.load(std::memory_order_relaxed)) - kFirstStockEntry);
}

struct Metafile : Shared {
  using Shared::Shared;
  ByteBuffer bytes;
};

// A new metafile holding the bytes (taken over), published; its handle, or
// 0 when the table is full.
HMETAFILE newMetafile(ByteBuffer& bytes);
// A reserved metafile, its bytes written, published; its handle.
inline HMETAFILE publishMetafile(Metafile& m) {
  revive(m);
  return publish(&m);
}
// The metafile behind h with a use taken, or nullptr; release() it after.
Metafile* takeMetafile(HMETAFILE h);
// DeleteMetaFile: false when h names no undeleted metafile.
bool deleteMetafile(Metafile& m, uint32_t h);

}  // namespace zepgdi
