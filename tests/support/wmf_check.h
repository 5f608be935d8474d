// A strict structural check of Windows metafile bytes, written for the
// fuzz targets and the reliability tests independently of the recorder and
// the player: header fields against the bytes, every record inside the
// file, the EOF record last, the object table slot by slot, and the window
// extent the picture declares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "wmf_reader.h"

namespace zepcheck {

using zeptest::kCreateBrush;
using zeptest::kCreateFont;
using zeptest::kCreatePalette;
using zeptest::kCreatePatternBrush;
using zeptest::kCreatePen;
using zeptest::kCreateRegion;
using zeptest::kDeleteObject;
using zeptest::kDibCreatePatternBrush;
using zeptest::kEof;
using zeptest::kSelectObject;
using zeptest::kSelectPalette;
using zeptest::kSetWindowExt;

// Records that put a new object into the lowest free slot of the table.
inline bool createsObject(uint16_t function) {
  switch (function) {
    case kCreatePen:
    case kCreateBrush:
    case kCreateFont:
    case kCreatePalette:
    case kCreatePatternBrush:
    case kDibCreatePatternBrush:
    case kCreateRegion:
      return true;
    default:
      return false;
  }
}

inline uint16_t word16(const uint8_t* b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
inline uint32_t word32(const uint8_t* b, size_t at) {
  return word16(b, at) | static_cast<uint32_t>(word16(b, at + 2)) << 16;
}

struct WmfFacts {
  bool ok = false;
  std::string error;  // the first rule broken
  uint16_t type = 0;
  uint16_t version = 0;
  uint16_t objects = 0;                    // mtNoObjects
  size_t records = 0;                      // EOF included
  int windowExts = 0;                      // SETWINDOWEXT records
  int16_t windowExtX = 0, windowExtY = 0;  // of the last one
};

// The header as the documented rule for accepting metafile bytes has it:
// type 1 or 2, header size 9, version 0x0100 or 0x0300, mtSize within the
// bytes given.
inline bool plausibleHeader(const uint8_t* b, size_t size) {
  if (size < 18) return false;
  const uint16_t type = word16(b, 0);
  const uint16_t version = word16(b, 4);
  const uint32_t words = word32(b, 6);
  return (type == 1 || type == 2) && word16(b, 2) == 9 &&
         (version == 0x0100 || version == 0x0300) && words >= 9 &&
         static_cast<uint64_t>(words) * 2 <= size;
}

// Whether the records from the header on, within the first mtSize words,
// are each at least three words long, stay inside those words and end with
// an EOF record.  Only meaningful for a plausible header.
inline bool recordsReachEof(const uint8_t* b, size_t size) {
  const uint64_t end = static_cast<uint64_t>(word32(b, 6)) * 2;
  if (end > size) return false;
  uint64_t at = 18;
  while (at + 6 <= end) {
    const uint32_t words = word32(b, static_cast<size_t>(at));
    if (words < 3 || at + static_cast<uint64_t>(words) * 2 > end) return false;
    if (word16(b, static_cast<size_t>(at) + 4) == kEof) return true;
    at += static_cast<uint64_t>(words) * 2;
  }
  return false;
}

// Every rule a recording of ours keeps.  With exactTable, mtNoObjects must
// be the high-water mark of the table, not merely large enough.
inline WmfFacts checkWmf(const uint8_t* b, size_t size, bool exactTable = true) {
  WmfFacts f;
  auto fail = [&f](const std::string& why) {
    f.error = why;
    return f;
  };
  if (size < 18) return fail("shorter than the 18-byte header");
  if (size % 2 != 0) return fail("odd byte count");
  f.type = word16(b, 0);
  f.version = word16(b, 4);
  f.objects = word16(b, 10);
  if (f.type != 1 && f.type != 2) return fail("mtType neither 1 nor 2");
  if (word16(b, 2) != 9) return fail("mtHeaderSize not 9");
  if (f.version != 0x0300 && f.version != 0x0100) return fail("unknown mtVersion");
  if (static_cast<uint64_t>(word32(b, 6)) * 2 != size) return fail("mtSize is not the byte count");
  if (word16(b, 16) != 0) return fail("mtNoParameters not 0");

  std::vector<bool> slots;  // true: occupied
  size_t highWater = 0;
  uint32_t largest = 0;
  size_t at = 18;
  bool sawEof = false;
  while (at < size) {
    if (at + 6 > size) return fail("a record header runs past the end");
    const uint32_t words = word32(b, at);
    if (words < 3) return fail("a record shorter than three words");
    if (static_cast<uint64_t>(words) * 2 > size - at) return fail("a record runs past the end");
    const uint16_t function = word16(b, at + 4);
    const size_t params = at + 6;
    const size_t paramWords = words - 3;
    if (words > largest) largest = words;
    ++f.records;
    if (function == kEof) {
      if (words != 3) return fail("EOF record with parameters");
      if (at + 6 != size) return fail("bytes after the EOF record");
      sawEof = true;
      break;
    }
    if (createsObject(function)) {
      size_t slot = 0;
      while (slot < slots.size() && slots[slot]) ++slot;
      if (slot == slots.size()) slots.push_back(false);
      slots[slot] = true;
      if (slot + 1 > highWater) highWater = slot + 1;
    } else if (function == kSelectObject || function == kSelectPalette ||
               function == kDeleteObject) {
      if (paramWords < 1) return fail("object record without an index");
      const uint16_t index = word16(b, params);
      if (index >= slots.size() || !slots[index]) return fail("object index of an empty slot");
      if (function == kDeleteObject) slots[index] = false;
    } else if (function == kSetWindowExt) {
      if (paramWords != 2) return fail("SETWINDOWEXT without two parameters");
      ++f.windowExts;
      f.windowExtY = static_cast<int16_t>(word16(b, params));
      f.windowExtX = static_cast<int16_t>(word16(b, params + 2));
    }
    at += static_cast<size_t>(words) * 2;
  }
  if (!sawEof) return fail("no EOF record");
  if (word32(b, 12) != largest) return fail("mtMaxRecord is not the largest record");
  if (exactTable ? f.objects != highWater : f.objects < highWater)
    return fail("mtNoObjects does not match the object table");
  f.ok = true;
  return f;
}

inline WmfFacts checkWmf(const std::vector<uint8_t>& bytes, bool exactTable = true) {
  return checkWmf(bytes.data(), bytes.size(), exactTable);
}

// The 22-byte placeable header of a picture of xExt by yExt hundredths of a
// millimetre, from the published layout.
inline std::vector<uint8_t> placeableHeader(int32_t xExt, int32_t yExt) {
  const uint16_t words[10] = {
      0xCDD7, 0x9AC6, 0, 0, 0, static_cast<uint16_t>(xExt), static_cast<uint16_t>(yExt),
      2540,   0,      0};
  std::vector<uint8_t> out;
  uint16_t sum = 0;
  for (uint16_t w : words) {
    sum ^= w;
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>(w >> 8));
  }
  out.push_back(static_cast<uint8_t>(sum & 0xFF));
  out.push_back(static_cast<uint8_t>(sum >> 8));
  return out;
}

}  // namespace zepcheck
