// A small, independent reader of Windows metafile bytes for the tests: the
// header fields and the records as (function, parameter words), with a
// readable listing for failure messages.
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace zeptest {

// The record functions the test suites name.
enum : uint16_t {
  // readWmf stops at this function, and a metafile is valid only if this record ends the bytes.
  kEof = 0x0000,
  kSetBkColor = 0x0201,
  kSetBkMode = 0x0102,
  kSetTextColor = 0x0209,
  kSetTextAlign = 0x012E,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kRectangle = 0x041B,
  kExtTextOut = 0x0A32,
  kSelectObject = 0x012D,
  kDeleteObject = 0x01F0,
  kCreatePen = 0x02FA,
  kCreateFont = 0x02FB,
  kCreateBrush = 0x02FC,
  kSaveDc = 0x001E,
  kRestoreDc = 0x0127,
  kSetMapMode = 0x0103,
  kSetViewportOrg = 0x020D,
  kSetViewportExt = 0x020E,
  kSelectPalette = 0x0234,
  kCreatePalette = 0x00F7,
  kCreatePatternBrush = 0x01F9,
  kDibCreatePatternBrush = 0x0142,
  kCreateRegion = 0x06FF,
};

// One record without its size and function words, so index 0 is the first parameter. Parameters
// keep the file's order, which for a rectangle is bottom, right, top, left: arg(1) is the right
// edge, arg(3) the left.
struct WmfRecord {
  uint16_t function = 0;
  std::vector<uint16_t> words;  // the parameters
  // Read as signed, so 0xFFFF is -1; at() throws on a missing parameter instead of reading past
  // the end.
  int16_t arg(size_t i) const { return static_cast<int16_t>(words.at(i)); }
  // Low word first: 0x5678, 0x1234 give 0x12345678. The cast before the shift keeps a high word of
  // 0x8000 or more from overflowing a signed int.
  uint32_t dword(size_t i) const {
    return words.at(i) | static_cast<uint32_t>(words.at(i + 1)) << 16;
  }
  // Parameter bytes from word i on.
  std::string bytes(size_t i, size_t count) const {
    std::string s;
    for (size_t k = 0; k < count; ++k) {
      const uint16_t w = words.at(i + k / 2);
      // Low byte first; an odd count leaves the last high byte out: 3 bytes of 0x4241, 0x0043 are
      // "ABC".
      s += static_cast<char>(k % 2 == 0 ? (w & 0xFF) : (w >> 8));
    }
    return s;
  }
};

struct Wmf {
  // Stays false on an early return; records read before the error are kept, so listing() can still
  // show them.
  bool valid = false;
  std::string error;
  uint16_t type = 0, headerSize = 0, version = 0, objects = 0, parameters = 0;
  uint32_t sizeWords = 0, maxRecord = 0;
  std::vector<WmfRecord> records;

  std::vector<WmfRecord> all(uint16_t function) const {
    std::vector<WmfRecord> out;
    for (const auto& r : records)
      if (r.function == function) out.push_back(r);
    return out;
  }
  std::vector<uint16_t> functions() const {
    std::vector<uint16_t> out;
    for (const auto& r : records) out.push_back(r.function);
    return out;
  }
  std::string listing() const {
    std::ostringstream out;
    out << "type " << type << " header " << headerSize << " version 0x" << std::hex << version
        << std::dec << " size " << sizeWords << " objects " << objects << " maxrecord " << maxRecord
        << "\n";
    for (const auto& r : records) {
      // std::hex sticks to the stream, so it is undone before the parameters are printed.
      out << "  0x" << std::hex << r.function << std::dec << ":";
      for (uint16_t w : r.words) out << " " << static_cast<int16_t>(w);
      out << "\n";
    }
    if (!valid) out << "  (invalid: " << error << ")\n";
    return out.str();
  }
};

// Does no bounds check: at + 1 must lie inside b.
inline uint16_t wordAt(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Reads a metafile without placeable header; offset skips one if present.
inline Wmf readWmf(const std::vector<uint8_t>& b, size_t offset = 0) {
  Wmf m;
  if (b.size() < offset + 18) {
    m.error = "shorter than a header";
    return m;
  }
  m.type = wordAt(b, offset);
  m.headerSize = wordAt(b, offset + 2);
  m.version = wordAt(b, offset + 4);
  m.sizeWords = wordAt(b, offset + 6) | static_cast<uint32_t>(wordAt(b, offset + 8)) << 16;
  m.objects = wordAt(b, offset + 10);
  m.maxRecord = wordAt(b, offset + 12) | static_cast<uint32_t>(wordAt(b, offset + 14)) << 16;
  m.parameters = wordAt(b, offset + 16);
  size_t at = offset + 18;
  while (at + 6 <= b.size()) {
    // The size counts 16-bit words, its own two and the function included, so 3 is the least; a 0
    // would keep the loop on the same record.
    const uint32_t size = wordAt(b, at) | static_cast<uint32_t>(wordAt(b, at + 2)) << 16;
    if (size < 3 || at + size * 2 > b.size()) {
      m.error = "record size out of range";
      return m;
    }
    WmfRecord r;
    r.function = wordAt(b, at + 4);
    // A rectangle of size 7 has its four parameters in words 3 to 6.
    for (size_t k = 3; k < size; ++k) r.words.push_back(wordAt(b, at + 2 * k));
    m.records.push_back(r);
    at += size * 2;
    if (r.function == kEof) break;
  }
  // Bytes behind the EOF record leave at short of the end. The empty() test comes first because
  // back() needs an element.
  m.valid = !m.records.empty() && m.records.back().function == kEof && at == b.size();
  if (!m.valid) m.error = "no EOF record at the end";
  return m;
}

}  // namespace zeptest
