// The parameters of the records that create objects, encoded as the real
// GDI writes them: from a pen's, a brush's or a font's description.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/bytes.h"
#include "zepgdi.h"

namespace zepgdi {

// The parameter bytes of the create records.
constexpr size_t kPenRecordBytes = 10;
constexpr size_t kBrushRecordBytes = 8;
constexpr size_t kFontRecordBytes = 50;
// The longest create record, with its six bytes of size and function.
constexpr size_t kLongestCreateRecord = 6 + kFontRecordBytes;

// The low 16 bits, as the format stores coordinates and sizes.
inline uint16_t low16(int32_t v) { return static_cast<uint16_t>(v); }

inline void encodePen(uint8_t* p, UINT style, LONG width, COLORREF color) {
  put16(p, style);
  put16(p + 2, low16(width));
  put16(p + 4, 0);
  put32(p + 6, color);
}
inline void encodeBrush(uint8_t* p, const LOGBRUSH& brush) {
  put16(p, brush.lbStyle);
  put32(p + 2, brush.lbColor);
  put16(p + 6, static_cast<uint32_t>(brush.lbHatch));
}
// The 16-bit LOGFONT, given its face name's length up to its NUL
// (LF_FACESIZE without one).
void encodeFont(uint8_t* p, const LOGFONTA& font, size_t faceLength);

}  // namespace zepgdi
