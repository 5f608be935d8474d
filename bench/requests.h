// The requests the benchmarks draw: Codabar messages of a given length and
// the picture variants a label host asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "zepcbr32.h"

namespace zepbench {

// The message lengths measured, start and stop characters included.
constexpr int kLengths[] = {3, 12, 30, 60, 100};

// A narrow width at which even 100 characters stay within the widest
// symbol a metafile can hold.
constexpr int32_t kNarrow = 25;

enum class Variant { Plain, NoText, Caption, BearerBox, Everything };

inline const char* variantName(Variant v) {
  switch (v) {
    case Variant::Plain:
      return "text";
    case Variant::NoText:
      return "notext";
    case Variant::Caption:
      return "text+caption";
    case Variant::BearerBox:
      return "text+bearerbox";
    case Variant::Everything:
      return "text+caption+bearerbox";
  }
  return "?";
}

// "A", then digits cycling through 0-9, then "B": length characters in all.
inline std::string message(int length) {
  std::string m(static_cast<size_t>(length), '0');
  m.front() = 'A';
  m.back() = 'B';
  for (int i = 1; i + 1 < length; ++i) m[static_cast<size_t>(i)] = static_cast<char>('0' + i % 10);
  return m;
}

inline BARCODEPARAMS request(int length, Variant variant, int32_t output = CBO_HANDLE) {
  BARCODEPARAMS p;
  std::memset(&p, 0, sizeof p);
  const std::string m = message(length);
  p.lMsgLen = static_cast<int32_t>(m.size());
  std::memcpy(p.achMsg, m.data(), m.size());
  p.lNarrow = kNarrow;
  p.lOutput = output;
  std::memcpy(p.achFont, "Liberation Sans", 15);
  switch (variant) {
    case Variant::Plain:
      break;
    case Variant::NoText:
      p.lFlags |= CBF_NOTEXT;
      break;
    case Variant::Caption:
    case Variant::Everything: {
      static const char kCaption[] = "Lot 4711 / shelf 12";
      p.lCaptionLen = static_cast<int32_t>(sizeof kCaption - 1);
      std::memcpy(p.achCaption, kCaption, sizeof kCaption - 1);
      if (variant == Variant::Everything) p.lFlags |= CBF_QUIETZONE | CBF_BEARER;
      break;
    }
    case Variant::BearerBox:
      p.lFlags |= CBF_QUIETZONE | CBF_BEARER;
      break;
  }
  return p;
}

// A 5 x 5 inch raster page at exactly 300 dpi: 1500 pixels over 127 mm.
constexpr int kPagePixels = 1500;
constexpr int kPageMm = 127;

}  // namespace zepbench
