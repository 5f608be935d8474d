#include "records/encode.h"

#include <cstring>

#include "records/bytes.h"

namespace zepgdi {
namespace {

// The longest face name the record keeps; a longer one is left empty.
constexpr size_t kLongestRecordedFace = LF_FACESIZE - 2;

}  // namespace

void encodeFont(uint8_t* p, const LOGFONTA& f, size_t faceLength) {
  // Five words, eight bytes, then the 32-byte face name up to its NUL,
  // zero-filled.  As the real GDI does, a name of 31 or more bytes before
  // its NUL (or with no NUL) is left empty.
  put16(p, low16(f.lfHeight));
  put16(p + 2, low16(f.lfWidth));
  put16(p + 4, low16(f.lfEscapement));
  put16(p + 6, low16(f.lfOrientation));
  put16(p + 8, low16(f.lfWeight));
  const uint8_t bytes[8] = {f.lfItalic,       f.lfUnderline,     f.lfStrikeOut, f.lfCharSet,
                            f.lfOutPrecision, f.lfClipPrecision, f.lfQuality,   f.lfPitchAndFamily};
  std::memcpy(p + 10, bytes, sizeof bytes);
  std::memset(p + 18, 0, LF_FACESIZE);
  if (faceLength <= kLongestRecordedFace) std::memcpy(p + 18, f.lfFaceName, faceLength);
}

}  // namespace zepgdi
