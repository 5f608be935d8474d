#include "draw/bars.h"

#include "layout/rounding.h"

namespace zep {
namespace {

void record(HDC dc, const Orientation& orientation, Point a, Point b) {
  const Corners c = orientation.toFrame(a, b);
  gdi::Rectangle(dc, c.first.x, c.first.y, c.second.x, c.second.y);
}

bool isBar(char symbol) { return symbol == '3' || symbol == '4'; }
bool isWide(char symbol) { return symbol == '2' || symbol == '4'; }

}  // namespace

BarBand barBand(const Request& request, const Layout& layout) {
  BarBand band;
  band.T = (request.options.textAbove() ? layout.IB : 0) +
           (request.options.captionBelow() ? 0 : layout.CB);
  band.h = request.barHeight;
  return band;
}

int32_t barReduction(int16_t reduce, int16_t n) {
  return static_cast<int32_t>(roundHalfEven(static_cast<double>(reduce) * n / 100.0));
}

BarExtent drawBars(HDC dc, std::string_view elements, const Layout& layout, int32_t reduction,
                   BarBand band, const Orientation& orientation) {
  BarExtent extent;
  int16_t X = 0;
  for (char symbol : elements) {
    const int16_t width = isWide(symbol) ? layout.widths.w : layout.widths.n;
    if (isBar(symbol)) {
      if (extent.s == -1) extent.s = X;
      extent.e = X + width;
      record(dc, orientation, {X, -band.T}, {X + width - reduction, -band.T - band.h});
    }
    X = static_cast<int16_t>(X + width);
  }
  return extent;
}

void drawBearers(HDC dc, BarExtent extent, bool quietZones, const Layout& layout, BarBand band,
                 const Orientation& orientation) {
  const int32_t W = layout.W;
  const int32_t k = 2 * layout.widths.n;
  const int32_t T = band.T;
  const int32_t h = band.h;
  if (quietZones) extent = {0, W};
  const Point upper[2] = {{extent.s, -T}, {extent.e, -T - k}};
  const Point lower[2] = {{extent.s, -T - h + k}, {extent.e, -T - h}};
  const Point startEnd[2] = {{0, -T}, {k, -T - h}};
  const Point stopEnd[2] = {{W - k, -T}, {W, -T - h}};

  // Each pair is recorded top or left first as displayed: the upper bearer
  // in orientations 0 and 3, the start end in orientations 0 and 1.
  const int m = orientation.quarterTurns();
  const bool upperFirst = m == 0 || m == 3;
  const bool startFirst = m == 0 || m == 1;
  const Point* bearers[2] = {upperFirst ? upper : lower, upperFirst ? lower : upper};
  for (const Point* bearer : bearers) record(dc, orientation, bearer[0], bearer[1]);
  if (!quietZones) return;
  const Point* ends[2] = {startFirst ? startEnd : stopEnd, startFirst ? stopEnd : startEnd};
  for (const Point* end : ends) record(dc, orientation, end[0], end[1]);
}

}  // namespace zep
