// Rows of records that share their place across, each record the one its
// single call writes and failing as it does (the fault plan asked once a
// record): the rectangles of one band, rectangle i from edges[2i] to
// edges[2i + 1] along x (alongY false) or y and from across0 to across1 the
// other way; the characters of one line, character i at along[i] on x or y
// and at across the other way; and runs of either, each rectangle or
// character placed by the steps of those before it.  In line, so that the
// call of a row is the row: a bar code's bars are one run of rectangles,
// its interpretation line one run of characters.
#pragma once

#include <cstdint>
#include <cstring>

#include "recorder/recorder.h"
#include "records/numbers.h"
#include "system/faults.h"
#include "zepgdi_recording.h"

namespace zepgdi {

constexpr size_t kRectangleBytes = 14;
constexpr size_t kCharacterBytes = 16;
// What a row's model holds: the longest of its records.
constexpr size_t kModelBytes = 16;

// The record every record of a row starts as: its size and function and
// the words the row's records share, 16 bytes.  Each record is a copy of
// it with its own words put in; a record of 14 bytes takes the copy whole
// too, its last 2 bytes landing where the next record's copy goes, or in
// the room the writer keeps after the records.
template <size_t kBytes>
class RowModel {
  static_assert(kBytes > 8 && kBytes <= kModelBytes && kBytes % 2 == 0, "a short record");

 public:
  static constexpr uint32_t kParamWords = kBytes / 2 - 3;
  // The parameter words that every record of the row has.
  RowModel(uint16_t function, uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3,
           uint32_t word4 = 0) {
    RecordWriter::startRecord(bytes_, function, kParamWords);
    put16(bytes_ + 6, word0);
    put16(bytes_ + 8, word1);
    put16(bytes_ + 10, word2);
    put16(bytes_ + 12, word3);
    put16(bytes_ + 14, word4);
  }
  void copyTo(uint8_t* p) const { std::memcpy(p, bytes_, kModelBytes); }

 private:
  uint8_t bytes_[kModelBytes];
};

// Writes a copy of the model with put(i, record) for each record i of a row,
// kept when its fault check passes (a failed one is written over by the
// next, so that put sees every record in turn), room made for the whole
// row at once; the number recorded, 0 when memory runs out.
template <size_t kBytes, typename Put>
uint32_t recordRow(Recording& r, Call call, const RowModel<kBytes>& model, uint32_t count,
                   Put put) {
  constexpr uint32_t kWords = RowModel<kBytes>::kParamWords;
  uint8_t* p = r.writer.beginRow(kWords, count);
  if (p == nullptr) return 0;
  size_t failed = 0;  // by the fault plan
  // Four records a turn: the loop's own steps cost a third of a record.
#pragma GCC unroll 4
  for (size_t i = 0; i != count; ++i) {
    const bool fails = faultFor(call);
    model.copyTo(p);
    put(i, p);
    if (fails) {
      ++failed;
    } else {
      p += kBytes;
    }
  }
  r.writer.endRow(p, kWords);
  return static_cast<uint32_t>(count - failed);
}

// Rectangle's words after the record's head: bottom, right, top, left.
// A band's rectangles along x (kAlongY false) or y share their edges
// across, from across0 to across1; each puts its own two along.
template <bool kAlongY>
RowModel<kRectangleBytes> bandModel(int across0, int across1) {
  const uint32_t a0 = low16(across0), a1 = low16(across1);
  return kAlongY ? RowModel<kRectangleBytes>(kMetaRectangle, 0, a1, 0, a0)
                 : RowModel<kRectangleBytes>(kMetaRectangle, a1, 0, a0, 0);
}
template <bool kAlongY>
void putEdges(uint8_t* p, int from, int to) {
  put16(p + (kAlongY ? 10 : 12), low16(from));  // top or left
  put16(p + (kAlongY ? 6 : 8), low16(to));      // bottom or right
}

struct Band {
  bool alongY;
  int across0, across1;
};
template <bool kAlongY>
uint32_t recordRectangleRowAlong(Recording& r, Band band, const int* edges, uint32_t count) {
  return recordRow(
      r, Call::Rectangle, bandModel<kAlongY>(band.across0, band.across1), count,
      [edges](size_t i, uint8_t* p) { putEdges<kAlongY>(p, edges[2 * i], edges[2 * i + 1]); });
}
inline uint32_t recordRectangleRow(Recording& r, Band band, const int* edges, uint32_t count) {
  return band.alongY ? recordRectangleRowAlong<true>(r, band, edges, count)
                     : recordRectangleRowAlong<false>(r, band, edges, count);
}

// The rectangles of a run (zepgdi_recording.h): each starts where the steps
// of those before it lead.
template <bool kAlongY, bool kStartFirst>
uint32_t recordRectangleRunAlong(Recording& r, const ZepRectangleRun& run) {
  const ZepRunStep* const steps = run.steps;
  const auto firstPair = static_cast<size_t>(run.firstPair);
  const uint8_t* codes = run.codes;
  int at = run.start;
  return recordRow(r, Call::Rectangle, bandModel<kAlongY>(run.across0, run.across1),
                   static_cast<uint32_t>(run.count), [&](size_t, uint8_t* p) {
                     const ZepRunStep& step =
                         steps[(size_t{codes[0]} | size_t{codes[1]} << 8) - firstPair];
                     codes += 2;
                     const int end = at + step.extent;
                     putEdges<kAlongY>(p, kStartFirst ? at : end, kStartFirst ? end : at);
                     at += step.advance;
                   });
}
inline uint32_t recordRectangleRun(Recording& r, const ZepRectangleRun& run) {
  if (run.alongY != 0) {
    return run.startFirst != 0 ? recordRectangleRunAlong<true, true>(r, run)
                               : recordRectangleRunAlong<true, false>(r, run);
  }
  return run.startFirst != 0 ? recordRectangleRunAlong<false, true>(r, run)
                             : recordRectangleRunAlong<false, false>(r, run);
}

// META_EXTTEXTOUT of one character: y, x, count 1, options 0, the character
// and its pad byte.  A line's characters along x (kAlongY false) or y share
// their place across; each puts its own place along and its character.
template <bool kAlongY>
RowModel<kCharacterBytes> lineModel(int across) {
  const uint32_t at = low16(across);
  return kAlongY ? RowModel<kCharacterBytes>(kMetaExtTextOut, 0, at, 1, 0)
                 : RowModel<kCharacterBytes>(kMetaExtTextOut, at, 0, 1, 0);
}
template <bool kAlongY>
void putCharacter(uint8_t* p, int along, char c) {
  put16(p + (kAlongY ? 6 : 8), low16(along));  // y or x
  put16(p + 14, static_cast<unsigned char>(c));
}

template <bool kAlongY>
uint32_t recordCharacterRowAlong(Recording& r, int across, const int* along, const char* text,
                                 uint32_t count) {
  return recordRow(
      r, Call::TextOutA, lineModel<kAlongY>(across), count,
      [along, text](size_t i, uint8_t* p) { putCharacter<kAlongY>(p, along[i], text[i]); });
}
inline uint32_t recordCharacterRow(Recording& r, bool alongY, int across, const int* along,
                                   const char* text, uint32_t count) {
  return alongY ? recordCharacterRowAlong<true>(r, across, along, text, count)
                : recordCharacterRowAlong<false>(r, across, along, text, count);
}

// The characters of a run (zepgdi_recording.h): each at the place the
// steps before it lead to, taken in turn.
template <bool kAlongY>
uint32_t recordCharacterRunAlong(Recording& r, const ZepCharacterRun& run) {
  const int steps[2] = {run.steps[0], run.steps[1]};
  const char* const text = run.text;
  int at = run.first;
  return recordRow(r, Call::TextOutA, lineModel<kAlongY>(run.across),
                   static_cast<uint32_t>(run.count), [&](size_t i, uint8_t* p) {
                     putCharacter<kAlongY>(p, at, text[i]);
                     at += steps[i & 1];
                   });
}
inline uint32_t recordCharacterRun(Recording& r, const ZepCharacterRun& run) {
  return run.alongY != 0 ? recordCharacterRunAlong<true>(r, run)
                         : recordCharacterRunAlong<false>(r, run);
}

}  // namespace zepgdi
