// The core's limits and defaults, each stated once.  Intake, snapping and
// the layout check against these; ZepExplainRequest reports them.
#pragma once

#include <cstdint>
#include <limits>

#include "zepcbr32.h"

namespace zep {

// An accepted range of a value, both ends included.
struct Range {
  int32_t min;
  int32_t max;
  constexpr bool contains(int32_t value) const { return value >= min && value <= max; }
};

constexpr Range kOutputRange{CBO_CLIPBOARD, CBO_DC};
constexpr Range kMessageLength{1, 100};  // low 16 bits of lMsgLen
constexpr Range kCaptionLength{0, 100};  // lCaptionLen, all 32 bits
constexpr Range kNarrowWidth{1, 500};    // 0.01 mm, after the default
constexpr Range kRatioTenths{20, 30};    // lRatio, after the default: 2.0 to 3.0
constexpr Range kReduction{-99, 99};     // percent, low 16 bits of lReduce
constexpr Range kBarHeight{100, 20000};  // 0.01 mm, after the default
constexpr Range kFontSize{1, 1000};      // points, after the default
constexpr Range kSnapResolution{72, std::numeric_limits<int32_t>::max()};  // dots per inch
constexpr Range kSymbolWidth{0, 32764};                                    // W, 0.01 mm
// Metafile coordinates are 16-bit: a taller picture cannot be recorded.
constexpr Range kSymbolHeight{0, 32767};  // H, 0.01 mm

constexpr int16_t kDefaultNarrow = 33;
constexpr int32_t kDefaultRatioTenths = 25;
constexpr float kDefaultRatio = 2.5f;
constexpr int32_t kDefaultHeight = 2540;
constexpr int16_t kDefaultPoints = 10;
constexpr uint32_t kWhite = 0x00FFFFFF;        // background when crBar and crBack are both 0
constexpr uint32_t kTransparent = 0xFFFFFFFF;  // background colour meaning none

constexpr size_t kFileNameSize = sizeof(BARCODEPARAMS{}.achFile);

}  // namespace zep
