// The golden file of one corpus case, and a record-level comparison of two
// metafiles for failure messages.  Header-only and free of platform calls,
// so the Windows and the native suites share it.
//
// File layout, little-endian:
//    0   8  "ZEPGOLD" and the format number 1
//    8   4  result code of ZEPCODABAR
//   12   4  lOutput of the request (CBO_HANDLE or CBO_FILE)
//   16  12  mm, xExt, yExt of METAFILEPICT after the call (0 on failure)
//   28   4  lDpiX of the request after the call
//   32   4  size of the request record, 564
//   36 564  the request record as passed
//  600   4  N, the number of bytes that follow
//  604   N  the metafile: GetMetaFileBitsEx of the handle (CBO_HANDLE) or
//           the whole disk file (CBO_FILE); none on failure
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../support/wmf_reader.h"
#include "zepcbr32.h"

namespace zepgolden {

using Bytes = std::vector<uint8_t>;

struct Golden {
  int32_t code = -1;
  int32_t output = 0;
  int32_t mm = 0, xExt = 0, yExt = 0;
  int32_t dpiXAfter = 0;
  BARCODEPARAMS request{};
  Bytes bytes;
};

constexpr char kMagic[8] = {'Z', 'E', 'P', 'G', 'O', 'L', 'D', 1};
constexpr size_t kFixedSize = 604;

inline void putLong(Bytes& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

inline int32_t getLong(const Bytes& in, size_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(in[at + i]) << (8 * i);
  return static_cast<int32_t>(u);
}

inline Bytes encodeGolden(const Golden& g) {
  Bytes out(kMagic, kMagic + sizeof kMagic);
  for (int32_t v : {g.code, g.output, g.mm, g.xExt, g.yExt, g.dpiXAfter,
                    static_cast<int32_t>(sizeof g.request)})
    putLong(out, v);
  const auto* req = reinterpret_cast<const uint8_t*>(&g.request);
  out.insert(out.end(), req, req + sizeof g.request);
  putLong(out, static_cast<int32_t>(g.bytes.size()));
  out.insert(out.end(), g.bytes.begin(), g.bytes.end());
  return out;
}

inline bool decodeGolden(const Bytes& in, Golden& g, std::string& error) {
  if (in.size() < kFixedSize || std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) {
    error = "not a golden file (format 1)";
    return false;
  }
  g.code = getLong(in, 8);
  g.output = getLong(in, 12);
  g.mm = getLong(in, 16);
  g.xExt = getLong(in, 20);
  g.yExt = getLong(in, 24);
  g.dpiXAfter = getLong(in, 28);
  if (getLong(in, 32) != static_cast<int32_t>(sizeof g.request)) {
    error = "request record of another size";
    return false;
  }
  std::memcpy(&g.request, in.data() + 36, sizeof g.request);
  const auto n = static_cast<uint32_t>(getLong(in, 600));
  if (in.size() != kFixedSize + n) {
    error = "byte count does not match the file size";
    return false;
  }
  g.bytes.assign(in.begin() + kFixedSize, in.end());
  return true;
}

// ---- Comparison ---------------------------------------------------------

inline const char* recordName(uint16_t function) {
  switch (function) {
    case 0x0000:
      return "EOF";
    case 0x0201:
      return "SETBKCOLOR";
    case 0x0102:
      return "SETBKMODE";
    case 0x0209:
      return "SETTEXTCOLOR";
    case 0x012E:
      return "SETTEXTALIGN";
    case 0x020B:
      return "SETWINDOWORG";
    case 0x020C:
      return "SETWINDOWEXT";
    case 0x041B:
      return "RECTANGLE";
    case 0x0A32:
      return "EXTTEXTOUT";
    case 0x012D:
      return "SELECTOBJECT";
    case 0x01F0:
      return "DELETEOBJECT";
    case 0x02FA:
      return "CREATEPENINDIRECT";
    case 0x02FB:
      return "CREATEFONTINDIRECT";
    case 0x02FC:
      return "CREATEBRUSHINDIRECT";
    default:
      return "record";
  }
}

// The name of parameter word i of a record, as far as the tests know it.
inline std::string fieldName(uint16_t function, size_t i) {
  static const char* const rect[] = {"bottom", "right", "top", "left"};
  static const char* const font[] = {"lfHeight",
                                     "lfWidth",
                                     "lfEscapement",
                                     "lfOrientation",
                                     "lfWeight",
                                     "lfItalic|lfUnderline",
                                     "lfStrikeOut|lfCharSet",
                                     "lfOutPrecision|lfClipPrecision",
                                     "lfQuality|lfPitchAndFamily"};
  static const char* const pen[] = {"style", "width.x", "width.y", "colour low", "colour high"};
  static const char* const brush[] = {"style", "colour low", "colour high", "hatch"};
  static const char* const text[] = {"y", "x", "count", "options"};
  static const char* const point[] = {"y", "x"};
  static const char* const colour[] = {"colour low", "colour high"};
  auto pick = [&](const char* const* names, size_t count) -> std::string {
    return i < count ? names[i] : "word " + std::to_string(i);
  };
  switch (function) {
    case 0x041B:
      return pick(rect, 4);
    case 0x02FB:
      if (i >= 9)
        return "lfFaceName bytes " + std::to_string(2 * (i - 9)) + "-" +
               std::to_string(2 * (i - 9) + 1);
      return pick(font, 9);
    case 0x02FA:
      return pick(pen, 5);
    case 0x02FC:
      return pick(brush, 4);
    case 0x0A32:
      if (i >= 4)
        return "string bytes " + std::to_string(2 * (i - 4)) + "-" +
               std::to_string(2 * (i - 4) + 1);
      return pick(text, 4);
    case 0x020B:
    case 0x020C:
      return pick(point, 2);
    case 0x0201:
    case 0x0209:
      return pick(colour, 2);
    case 0x012D:
    case 0x01F0:
      return i == 0 ? "object slot" : "word " + std::to_string(i);
    default:
      return "word " + std::to_string(i);
  }
}

inline std::string recordText(const zeptest::WmfRecord& r) {
  std::ostringstream out;
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%04X", r.function);
  out << recordName(r.function) << " (" << buf << "," << r.words.size() + 3 << " words):";
  for (uint16_t w : r.words) out << " " << static_cast<int16_t>(w);
  return out.str();
}

// Empty when the bytes are equal; otherwise where the first difference lies,
// as a record and field of the metafile when both parse.  want is the Wine
// recording, got ours.
inline std::string diffMetafiles(const Bytes& want, const Bytes& got) {
  if (want == got) return "";
  std::ostringstream out;
  size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  out << "sizes " << want.size() << " (Wine) and " << got.size() << " (ours); first byte "
      << "difference at offset " << at << "\n";
  const bool placeable =
      want.size() >= 22 && want[0] == 0xD7 && want[1] == 0xCD && want[2] == 0xC6 && want[3] == 0x9A;
  const size_t skip = placeable ? 22 : 0;
  if (placeable && at < 22) {
    out << "in the placeable header, word " << at / 2 << "\n";
    return out.str();
  }
  const auto w = zeptest::readWmf(want, skip);
  const auto g = zeptest::readWmf(got, skip);
  if (!w.valid || !g.valid) {
    out << "Wine's metafile " << (w.valid ? "parses" : "does not parse: " + w.error) << "; ours "
        << (g.valid ? "parses" : "does not parse: " + g.error) << "\n";
    return out.str();
  }
  const struct {
    const char* name;
    uint32_t a, b;
  } header[] = {{"mtType", w.type, g.type},
                {"mtHeaderSize", w.headerSize, g.headerSize},
                {"mtVersion", w.version, g.version},
                {"mtSize", w.sizeWords, g.sizeWords},
                {"mtNoObjects", w.objects, g.objects},
                {"mtMaxRecord", w.maxRecord, g.maxRecord},
                {"mtNoParameters", w.parameters, g.parameters}};
  for (const auto& h : header) {
    if (h.a != h.b) out << "header " << h.name << ": Wine " << h.a << ", ours " << h.b << "\n";
  }
  const size_t n = std::min(w.records.size(), g.records.size());
  for (size_t i = 0; i < n; ++i) {
    const auto& a = w.records[i];
    const auto& b = g.records[i];
    if (a.function == b.function && a.words == b.words) continue;
    out << "record " << i << ":\n  Wine: " << recordText(a) << "\n  ours: " << recordText(b)
        << "\n";
    if (a.function == b.function) {
      for (size_t k = 0; k < std::max(a.words.size(), b.words.size()); ++k) {
        const bool inA = k < a.words.size(), inB = k < b.words.size();
        if (inA && inB && a.words[k] == b.words[k]) continue;
        auto value = [](bool present, uint16_t v) {
          return present ? std::to_string(static_cast<int16_t>(v)) : std::string("none");
        };
        out << "  first field: " << fieldName(a.function, k) << ", Wine "
            << value(inA, inA ? a.words[k] : 0) << ", ours " << value(inB, inB ? b.words[k] : 0)
            << "\n";
        break;
      }
    }
    if (i > 0) out << "  after: " << recordText(w.records[i - 1]) << "\n";
    return out.str();
  }
  out << "records: Wine " << w.records.size() << ", ours " << g.records.size() << "\n";
  return out.str();
}

}  // namespace zepgolden
