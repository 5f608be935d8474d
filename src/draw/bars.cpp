#include "draw/bars.h"

#include "layout/rounding.h"

namespace zep {
namespace {

void record(HDC dc, const Orientation& orientation, Point a, Point b) {
  const Corners c = orientation.toFrame(a, b);
  gdi::Rectangle(dc, c.first.x, c.first.y, c.second.x, c.second.y);
}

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

namespace {

// The bar loop with the orientation fixed.  A bar at X is the bar of the
// same width at 0 moved X along the frame's reading direction (the mapping
// is a turn and a shift), so the two shapes are mapped once and each bar
// costs a few additions.
template <int M>
BarExtent drawBarsAs(HDC dc, std::string_view elements, const Layout& layout, int32_t reduction,
                     BarBand band, const Orientation& orientation) {
  constexpr int32_t kStepX = M == 0 ? 1 : M == 2 ? -1 : 0;
  constexpr int32_t kStepY = M == 1 ? -1 : M == 3 ? 1 : 0;
  const int16_t widths[2] = {layout.widths.n, layout.widths.w};
  const int32_t top = -band.T, bottom = -band.T - band.h;
  const Corners shapes[2] = {
      orientation.toFrameAs<M>({0, top}, {widths[0] - reduction, bottom}),
      orientation.toFrameAs<M>({0, top}, {widths[1] - reduction, bottom}),
  };
  BarExtent extent;
  int16_t X = 0;
  for (char symbol : elements) {
    // '1' to '4': narrow space, wide space, narrow bar, wide bar.
    const unsigned element = static_cast<unsigned char>(symbol) - '1';
    const bool wide = (element & 1) != 0;
    const int16_t width = widths[wide];
    if (element >= 2) {
      if (extent.s == -1) extent.s = X;
      extent.e = X + width;
      const Corners& c = shapes[wide];
      const int32_t dx = kStepX * X, dy = kStepY * X;
      gdi::Rectangle(dc, c.first.x + dx, c.first.y + dy, c.second.x + dx, c.second.y + dy);
    }
    X = static_cast<int16_t>(X + width);
  }
  return extent;
}

}  // namespace

BarExtent drawBars(HDC dc, std::string_view elements, const Layout& layout, int32_t reduction,
                   BarBand band, const Orientation& orientation) {
  switch (orientation.quarterTurns()) {
    case 1:
      return drawBarsAs<1>(dc, elements, layout, reduction, band, orientation);
    case 2:
      return drawBarsAs<2>(dc, elements, layout, reduction, band, orientation);
    case 3:
      return drawBarsAs<3>(dc, elements, layout, reduction, band, orientation);
    default:
      return drawBarsAs<0>(dc, elements, layout, reduction, band, orientation);
  }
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
