// The bars of the element string and the bearer bars or box.
#pragma once

#include <string_view>

#include "draw/gdi.h"
#include "draw/orientation.h"
#include "layout/layout.h"
#include "layout/rounding.h"
#include "request/request.h"

namespace zep {

// Upright measures shared by the bar and bearer passes.
struct BarBand {
  int32_t T = 0;  // from the top of the layout down to the top of the bars
  int32_t h = 0;  // bar height
};

// The bar top offset T: the interpretation band when the line is above the
// bars, plus the caption band when the caption is above the symbol.  Inline,
// as is barReduction: each is a few instructions, once a call.
inline BarBand barBand(const Request& request, const Layout& layout) {
  BarBand band;
  band.T = (request.options.textAbove() ? layout.IB : 0) +
           (request.options.captionBelow() ? 0 : layout.CB);
  band.h = request.barHeight;
  return band;
}

// The reduction taken off every bar's right edge: lReduce percent of n.
inline int32_t barReduction(int16_t reduce, int16_t n) {
  constexpr int32_t kPercent = 100;
  if (reduce == 0) return 0;  // the default: no division to make
  return roundQuotient(int32_t{reduce} * n, kPercent);
}

// Where the bars begin and (nominally) end in the upright layout.
struct BarExtent {
  int32_t s = -1;  // left edge of the first bar; -1 while none was met
  int32_t e = 0;   // right edge of the last bar before the reduction
};

// Records one Rectangle per bar, in element order.  elements is an element
// string as the encoder makes it, with quietZone narrow spaces at each end:
// characters of eight elements, four bars each alternating with a space,
// the last space a narrow one; reduction is at most n, as lReduce's range
// gives, so that no bar's edges cross.
BarExtent drawBars(gdi::Surface dc, std::string_view elements, int16_t quietZone,
                   const Layout& layout, int32_t reduction, BarBand band,
                   const Orientation& orientation);

// Records the two bearer bars and, with quiet zones, the two box ends.
void drawBearers(gdi::Surface dc, BarExtent extent, bool quietZones, const Layout& layout,
                 BarBand band, const Orientation& orientation);

}  // namespace zep
