// The floor's seam: the drawing code of the library compiled against a
// direct writer of the metafile's bytes in place of the platform layer, for
// the floor benchmark only (its include path puts this file before
// src/draw/gdi.h).  No handles, no objects beyond a record's parameters, no
// locks, no checks the drawing does not need: what recording the same
// bytes costs at the least.
#pragma once

#include <cstdint>
#include <cstring>

#include "zepgdi.h"
#include "zepgdi_recording.h"

namespace zep::gdi {

// A pen, brush or font: its create record's parameters, written when it is
// first selected.  Made objects set every field they use, and only those.
struct FloorObject {
  uint16_t function;  // its create record
  uint32_t bytes;     // of parameters
  uint8_t params[50];
  int slot;              // a made object's slot, -1 until it is selected
  int stock;             // a stock object's place in FloorWriter::stockSlots, else -1
  const LOGFONTA* font;  // for DescribeStockObject of the stock font
};

// One recording's bytes: the header, then records; every object gets the
// next slot, as no object is deleted while the picture is drawn.  The room
// is fixed: the largest picture (101 characters and a caption of 100 bytes
// with a bearer box) takes under 9 KB; a picture that would not fit is
// marked full, and its writes start over at the beginning of the room.
struct FloorWriter {
  static constexpr size_t kRoom = 16 * 1024;
  uint8_t bytes[kRoom];
  size_t at = 0;
  bool full = false;
  uint32_t slots = 0;
  uint32_t longest = 0;
  FloorObject made[8];
  int madeCount = 0;
  int stockSlots[3] = {-1, -1, -1};

  // The place of size bytes of records.
  uint8_t* take(size_t size) {
    if (at + size > kRoom) {
      full = true;
      at = 0;
    }
    uint8_t* r = bytes + at;
    at += size;
    return r;
  }
  uint8_t* record(uint16_t function, uint32_t paramWords) {
    const uint32_t words = 3 + paramWords;
    uint8_t* r = take(words * 2);
    std::memcpy(r, &words, 4);
    std::memcpy(r + 4, &function, 2);
    if (words > longest) longest = words;
    return r + 6;
  }
  // Room for count records of paramWords words, for the caller to write,
  // with kRowSpare bytes after them that the next records cover.
  static constexpr size_t kRowSpare = 2;
  uint8_t* row(uint32_t paramWords, size_t count) {
    const uint32_t words = 3 + paramWords;
    if (count != 0 && words > longest) longest = words;
    uint8_t* r = take(count * words * 2 + kRowSpare);
    at -= kRowSpare;
    return r;
  }
  // A record's size and function; its parameters follow.
  static void head(uint8_t* p, uint32_t words, uint16_t function) {
    std::memcpy(p, &words, 4);
    std::memcpy(p + 4, &function, 2);
  }
  static void put16(uint8_t* p, int32_t v) {
    const auto w = static_cast<uint16_t>(v);
    std::memcpy(p, &w, 2);
  }
  // A new made object of the picture, to be described.
  FloorObject& make(uint16_t function, uint32_t paramBytes) {
    FloorObject& o = made[madeCount++];
    o.function = function;
    o.bytes = paramBytes;
    o.slot = -1;
    o.stock = -1;
    o.font = nullptr;
    return o;
  }
};

using Surface = FloorWriter*;
using Pen = FloorObject*;
using Brush = FloorObject*;
using Font = FloorObject*;
using Object = FloorObject*;

FloorObject* floorStock(int i);  // SYSTEM_FONT, BLACK_PEN, BLACK_BRUSH
void floorFont(FloorObject& o, const LOGFONTA& f);

inline Surface OpenRecording(LPCSTR) { return nullptr; }  // the benchmark opens its own
inline Pen CreatePen(Surface s, int style, int width, COLORREF colour) {
  FloorObject& o = s->make(0x02FA, 10);
  FloorWriter::put16(o.params, style);
  FloorWriter::put16(o.params + 2, width);
  FloorWriter::put16(o.params + 4, 0);
  std::memcpy(o.params + 6, &colour, 4);
  return &o;
}
inline Brush CreateBrushIndirect(Surface s, const LOGBRUSH* b) {
  FloorObject& o = s->make(0x02FC, 8);
  FloorWriter::put16(o.params, static_cast<int32_t>(b->lbStyle));
  std::memcpy(o.params + 2, &b->lbColor, 4);
  FloorWriter::put16(o.params + 6, static_cast<int32_t>(b->lbHatch));
  return &o;
}
inline Object SelectObject(Surface s, Object o) {
  int& slot = o->stock >= 0 ? s->stockSlots[o->stock] : o->slot;
  if (slot < 0) {
    slot = static_cast<int>(s->slots++);
    std::memcpy(s->record(o->function, o->bytes / 2), o->params, o->bytes);
  }
  FloorWriter::put16(s->record(0x012D, 1), slot);
  return o;
}
struct PenAndBrush {
  Pen pen;
  Brush brush;
};
inline PenAndBrush SelectNewPenAndBrush(Surface s, int style, int width, COLORREF colour,
                                        const LOGBRUSH* brush) {
  PenAndBrush made{};
  made.pen = CreatePen(s, style, width, colour);
  made.brush = CreateBrushIndirect(s, brush);
  SelectObject(s, made.pen);
  SelectObject(s, made.brush);
  return made;
}
inline PenAndBrush SelectNewBrushAndPen(Surface s, const LOGBRUSH* brush, int style, int width,
                                        COLORREF colour) {
  PenAndBrush made{};
  made.brush = CreateBrushIndirect(s, brush);
  made.pen = CreatePen(s, style, width, colour);
  SelectObject(s, made.brush);
  SelectObject(s, made.pen);
  return made;
}
inline Font SelectNewFont(Surface s, const LOGFONTA* f) {
  FloorObject& o = s->make(0x02FB, 50);
  floorFont(o, *f);
  SelectObject(s, &o);
  return &o;
}
inline Object SelectStockObject(Surface s, int i) { return SelectObject(s, floorStock(i)); }
inline int DescribeStockObject(int i, int c, LPVOID pv) {
  std::memcpy(pv, floorStock(i)->font, static_cast<size_t>(c));
  return c;
}
inline BOOL DeleteObject(Object) { return TRUE; }
inline BOOL SetWindowExtEx(Surface s, int x, int y, LPSIZE) {
  uint8_t* p = s->record(0x020C, 2);
  FloorWriter::put16(p, y);
  FloorWriter::put16(p + 2, x);
  return TRUE;
}
inline BOOL SetWindowOrgEx(Surface s, int x, int y, LPPOINT) {
  uint8_t* p = s->record(0x020B, 2);
  FloorWriter::put16(p, y);
  FloorWriter::put16(p + 2, x);
  return TRUE;
}
inline int SetBkMode(Surface s, int mode) {
  FloorWriter::put16(s->record(0x0102, 1), mode);
  return 1;
}
inline COLORREF SetBkColor(Surface s, COLORREF c) {
  std::memcpy(s->record(0x0201, 2), &c, 4);
  return 1;
}
inline COLORREF SetTextColor(Surface s, COLORREF c) {
  std::memcpy(s->record(0x0209, 2), &c, 4);
  return 1;
}
inline UINT SetTextAlign(Surface s, UINT align) {
  std::memcpy(s->record(0x012E, 2), &align, 4);
  return 1;
}
inline BOOL SetWindow(Surface s, int extX, int extY, int orgX, int orgY) {
  SetWindowExtEx(s, extX, extY, nullptr);
  return SetWindowOrgEx(s, orgX, orgY, nullptr);
}
inline BOOL SetBackground(Surface s, int mode, COLORREF colour) {
  SetBkMode(s, mode);
  return SetBkColor(s, colour);
}
inline BOOL Rectangle(Surface s, int left, int top, int right, int bottom) {
  uint8_t* p = s->record(0x041B, 4);
  FloorWriter::put16(p, bottom);
  FloorWriter::put16(p + 2, right);
  FloorWriter::put16(p + 4, top);
  FloorWriter::put16(p + 6, left);
  return TRUE;
}
inline BOOL TextOutA(Surface s, int x, int y, LPCSTR text, int c) {
  const auto n = static_cast<uint32_t>(c);
  uint8_t* p = s->record(0x0A32, 4 + (n + 1) / 2);
  FloorWriter::put16(p, y);
  FloorWriter::put16(p + 2, x);
  FloorWriter::put16(p + 4, c);
  FloorWriter::put16(p + 6, 0);
  std::memcpy(p + 8, text, n);
  if (n % 2 != 0) p[8 + n] = 0;
  return TRUE;
}

// A row is count records of one size, room made once, each a copy of the
// row's model record with its varying words put in.  The model is copied
// whole (16 bytes), so a copy reaches into the next record, which its own
// copy then covers; the room has the spare bytes after the last.
using RunStep = ZepRunStep;
using Run = ZepRectangleRun;
template <bool kStartFirst>
void floorRun(uint8_t* p, const uint8_t (&model)[16], size_t firstAt, size_t secondAt,
              const Run& run) {
  int at = run.start;
  const unsigned char* codes = run.codes;
  for (const unsigned char* end = codes + 2 * static_cast<size_t>(run.count); codes != end;
       codes += 2, p += 14) {
    const RunStep& step = run.steps[(codes[0] | codes[1] << 8) - run.firstPair];
    const int far = at + step.extent;
    std::memcpy(p, model, sizeof model);
    FloorWriter::put16(p + firstAt, kStartFirst ? at : far);
    FloorWriter::put16(p + secondAt, kStartFirst ? far : at);
    at += step.advance;
  }
}
inline int RectangleRun(Surface s, const Run& run) {
  uint8_t model[16] = {};
  FloorWriter::head(model, 7, 0x041B);
  // bottom, right, top, left: the words across are the same in every record.
  const bool alongY = run.alongY != 0;
  const size_t firstAt = alongY ? 10 : 12, secondAt = alongY ? 6 : 8;
  FloorWriter::put16(model + (alongY ? 8 : 6), run.across1);
  FloorWriter::put16(model + (alongY ? 12 : 10), run.across0);
  uint8_t* p = s->row(4, static_cast<size_t>(run.count));
  if (run.startFirst) {
    floorRun<true>(p, model, firstAt, secondAt, run);
  } else {
    floorRun<false>(p, model, firstAt, secondAt, run);
  }
  return run.count;
}
using TextRun = ZepCharacterRun;
inline int CharacterRun(Surface s, const TextRun& run) {
  uint8_t model[16] = {};
  FloorWriter::head(model, 8, 0x0A32);
  // y, x, the count 1 and the options 0, then the character and its pad byte.
  const bool alongY = run.alongY != 0;
  FloorWriter::put16(model + (alongY ? 8 : 6), run.across);
  FloorWriter::put16(model + 10, 1);
  const size_t varying = alongY ? 6 : 8;
  const auto count = static_cast<size_t>(run.count);
  uint8_t* p = s->row(5, count);
  int at = run.first;
  for (size_t i = 0; i < count; ++i, p += 16) {
    std::memcpy(p, model, sizeof model);
    FloorWriter::put16(p + varying, at);
    p[14] = static_cast<uint8_t>(run.text[i]);
    at += run.steps[i % 2];
  }
  return run.count;
}

}  // namespace zep::gdi
