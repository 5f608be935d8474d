#include "records/reading.h"

#include <algorithm>
#include <cstring>

namespace zepgdi {
namespace {

PenRecord penOf(const MetaRecord& r) { return {get16(r.params), r.arg(1), get32(r.params + 6)}; }

LOGBRUSH brushOf(const MetaRecord& r) {
  return {get16(r.params), get32(r.params + 2), get16(r.params + 6)};
}

// The 16-bit LOGFONT: five words, eight bytes, then the face name, which a
// record may cut short.
LOGFONTA fontOf(const MetaRecord& r) {
  LOGFONTA f;
  std::memset(&f, 0, sizeof f);
  f.lfHeight = r.arg(0);
  f.lfWidth = r.arg(1);
  f.lfEscapement = r.arg(2);
  f.lfOrientation = r.arg(3);
  f.lfWeight = r.arg(4);
  const uint8_t* b = r.params + 10;
  f.lfItalic = b[0];
  f.lfUnderline = b[1];
  f.lfStrikeOut = b[2];
  f.lfCharSet = b[3];
  f.lfOutPrecision = b[4];
  f.lfClipPrecision = b[5];
  f.lfQuality = b[6];
  f.lfPitchAndFamily = b[7];
  const size_t faceBytes = std::min<size_t>(LF_FACESIZE, static_cast<size_t>(r.words) * 2 - 18);
  const uint8_t* face = r.params + 18;
  for (size_t i = 0; i < faceBytes && face[i] != 0; ++i)
    f.lfFaceName[i] = static_cast<char>(face[i]);
  return f;
}

std::string_view bytesAt(const uint8_t* p, int count) {
  return {reinterpret_cast<const char*>(p), static_cast<size_t>(count)};
}

void read(const MetaRecord& r, RecordReader& reader) {
  switch (r.function) {
    case kMetaSetBkMode:
      reader.setBkMode(r.arg(0));
      break;
    case kMetaSetMapMode:
      reader.setMapMode(r.arg(0));
      break;
    case kMetaSetBkColor:
      reader.setBkColor(get32(r.params));
      break;
    case kMetaSetTextColor:
      reader.setTextColor(get32(r.params));
      break;
    case kMetaSetTextAlign:
      reader.setTextAlign(r.words >= 2 ? get32(r.params) : get16(r.params));
      break;
    case kMetaSetWindowOrg:
      reader.setWindowOrg(r.arg(1), r.arg(0));
      break;
    case kMetaSetWindowExt:
      reader.setWindowExt(r.arg(1), r.arg(0));
      break;
    case kMetaSetViewportOrg:
      reader.setViewportOrg(r.arg(1), r.arg(0));
      break;
    case kMetaSetViewportExt:
      reader.setViewportExt(r.arg(1), r.arg(0));
      break;
    case kMetaSaveDc:
      reader.saveDc();
      break;
    case kMetaRestoreDc:
      reader.restoreDc(r.arg(0));
      break;
    case kMetaRectangle:
      reader.rectangle(r.arg(3), r.arg(2), r.arg(1), r.arg(0));
      break;
    case kMetaTextOut: {
      // The count, the string padded to words, then y and x.
      const int count = r.arg(0);
      const uint32_t after = 1 + (static_cast<uint32_t>(count) + 1) / 2;
      reader.text(r.arg(after + 1), r.arg(after), bytesAt(r.params + 2, count));
      break;
    }
    case kMetaExtTextOut: {
      // y, x, the count, the options, the rectangle they name, the string.
      const uint16_t options = get16(r.params + 6);
      const bool rect = (options & kEtoTextFlags) != 0;
      const TextBox box = rect ? TextBox{r.arg(4), r.arg(5), r.arg(6), r.arg(7)} : TextBox{};
      reader.extTextOut(r.arg(1), r.arg(0), options, rect ? &box : nullptr,
                        bytesAt(r.params + (rect ? 16 : 8), r.arg(2)));
      break;
    }
    case kMetaCreatePenIndirect:
      reader.createPen(penOf(r));
      break;
    case kMetaCreateBrushIndirect:
      reader.createBrush(brushOf(r));
      break;
    case kMetaCreateFontIndirect:
      reader.createFont(fontOf(r));
      break;
    case kMetaSelectObject:
      reader.selectObject(get16(r.params));
      break;
    case kMetaDeleteObject:
      reader.deleteObject(get16(r.params));
      break;
    default:
      break;  // not read
  }
}

}  // namespace

bool readRecords(const uint8_t* b, size_t n, RecordReader& reader) {
  if (!walkMetaRecords(b, n, [](const MetaRecord&) {})) return false;
  readCheckedRecords(b, n, reader);
  return true;
}

void readCheckedRecords(const uint8_t* b, size_t n, RecordReader& reader) {
  walkMetaRecords(b, n, [&](const MetaRecord& r) { read(r, reader); });
}

}  // namespace zepgdi
