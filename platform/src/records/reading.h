// The one reading of a metafile's records, for every reader: the player,
// which replays them through the calls, and the picture model the writers
// paint from.  readRecords checks the records as walkMetaRecords does and
// decodes each one it knows once (the pens, brushes and fonts of the create
// records, the text records' position and bytes), handing it to a
// RecordReader.  The object table and the saved states here are the bounded
// ones every reader keeps: a slot found in constant time and at most
// ZEP_PLAYER_MAX_OBJECTS objects; at most ZEP_MAX_SAVED_STATES states, as a
// context saves them.  So every reader costs time linear in the metafile's
// size and memory bounded by its tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>
#include <vector>

#include "records/records.h"
#include "records/slots.h"
#include "zepgdi.h"

namespace zepgdi {

// An ExtTextOut's rectangle, as recorded.
struct TextBox {
  int left, top, right, bottom;
};

// A pen as its create record gives it.
struct PenRecord {
  UINT style;
  int width;
  COLORREF color;
};

// Takes each record readRecords decodes, in order; a record it has no
// override for is passed over.  Coordinates are the records' 16-bit values.
class RecordReader {
 public:
  virtual ~RecordReader() = default;
  virtual void setBkMode(int) {}
  virtual void setMapMode(int) {}
  virtual void setBkColor(COLORREF) {}
  virtual void setTextColor(COLORREF) {}
  virtual void setTextAlign(UINT) {}
  virtual void setWindowOrg(int, int) {}
  virtual void setWindowExt(int, int) {}
  virtual void setViewportOrg(int, int) {}
  virtual void setViewportExt(int, int) {}
  virtual void saveDc() {}
  virtual void restoreDc(int) {}
  virtual void rectangle(int, int, int, int) {}  // left, top, right, bottom
  virtual void text(int, int, std::string_view) {}
  // An ExtTextOut with its options and the rectangle they name (nullptr
  // when they name none); a reader that does not override it gets text().
  virtual void extTextOut(int x, int y, UINT, const TextBox*, std::string_view bytes) {
    text(x, y, bytes);
  }
  virtual void createPen(const PenRecord&) {}
  virtual void createBrush(const LOGBRUSH&) {}
  virtual void createFont(const LOGFONTA&) {}
  virtual void selectObject(uint32_t) {}  // a slot of the metafile's table
  virtual void deleteObject(uint32_t) {}
};

// Checks every record first: false, with nothing read, when a record runs
// past the end, is shorter than its parameters or META_EOF is missing.
// Takes b's first n bytes as they are (the render calls first bound them
// by the header's mtSize).
bool readRecords(const uint8_t* b, size_t n, RecordReader& reader);
// Reads records already found sound (checkedLength, or a walk with a
// no-op), without checking them again.
void readCheckedRecords(const uint8_t* b, size_t n, RecordReader& reader);

// A metafile's object table: slot -> T, the lowest free slot first, as the
// recorder numbers them.
template <typename T>
class ObjectTable {
 public:
  ObjectTable() = default;
  ObjectTable(const ObjectTable&) = delete;
  ObjectTable& operator=(const ObjectTable&) = delete;

  // Room for the count of objects a header announces, within the table's size.
  void reserve(size_t objects) {
    objects_.reserve(objects < ZEP_PLAYER_MAX_OBJECTS ? objects : ZEP_PLAYER_MAX_OBJECTS);
  }

  // Puts o into the lowest free slot, which *taken receives; false when
  // every slot is taken (o then has none).  Throws bad_alloc with the table
  // as it was.
  bool add(T o, uint32_t* taken = nullptr) {
    uint32_t slot = 0;
    if (!slots_.take(&slot)) return false;
    if (taken != nullptr) *taken = slot;
    if (slot == objects_.size()) {
      try {
        objects_.push_back(std::move(o));
      } catch (const std::bad_alloc&) {
        slots_.release(slot);
        throw;
      }
      return true;
    }
    objects_[slot] = std::move(o);
    return true;
  }
  // The object in slot, or nullptr when the slot holds none.
  T* at(uint32_t slot) { return slots_.taken(slot) ? &objects_[slot] : nullptr; }
  const T* at(uint32_t slot) const { return slots_.taken(slot) ? &objects_[slot] : nullptr; }
  // Frees the slot; false when it held no object.
  bool remove(uint32_t slot) {
    if (!slots_.taken(slot)) return false;
    slots_.release(slot);
    return true;
  }
  // Calls f with every object still in a slot.
  template <typename F>
  void forEach(F&& f) {
    for (uint32_t i = 0; i < slots_.high(); ++i)
      if (slots_.taken(i)) f(objects_[i]);
  }
  void clear() {
    objects_.clear();
    slots_.clear();
  }

 private:
  std::vector<T> objects_;
  SlotMap slots_{ZEP_PLAYER_MAX_OBJECTS};
};

// The saved state RestoreDC(n) goes back to among depth saved ones,
// numbered from 1: n < 0 that many back, n > 0 the state numbered n; 0 when
// n names none (0, or past either end), and nothing changes.
inline size_t restoredLevel(int n, size_t depth) {
  const long level = n < 0 ? static_cast<long>(depth) + n + 1 : n;
  return level < 1 || level > static_cast<long>(depth) ? 0 : static_cast<size_t>(level);
}

// A context's saved states: SaveDC stops at ZEP_MAX_SAVED_STATES, and
// RestoreDC takes a level as the devices do (restoredLevel).
template <typename State>
class SavedStates {
 public:
  // false, with nothing saved, once the cap is reached.
  bool save(const State& s) {
    if (saved_.size() >= ZEP_MAX_SAVED_STATES) return false;
    saved_.push_back(s);
    return true;
  }
  bool restore(int n, State* s) {
    const size_t level = restoredLevel(n, saved_.size());
    if (level == 0) return false;
    *s = std::move(saved_[level - 1]);
    saved_.resize(level - 1);
    return true;
  }

 private:
  std::vector<State> saved_;
};

}  // namespace zepgdi
