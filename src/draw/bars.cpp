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

// '1' to '4': narrow space, wide space, narrow bar, wide bar.
unsigned elementOf(char symbol) { return static_cast<unsigned char>(symbol) - '1'; }
bool isBar(char symbol) { return elementOf(symbol) >= 2; }

// The bar loop with the orientation fixed.  A bar at X is the bar of the
// same width at 0 moved X along the frame's reading direction (the mapping
// is a turn and a shift), so the two shapes are mapped once, the running
// position is kept in frame units along that direction, and each element
// costs an addition, each bar the call besides.  Out of line, so that the
// loop keeps its few values in registers across the calls.
template <int M>
__attribute__((noinline)) void drawBarsAs(HDC dc, std::string_view elements, const Widths widths,
                                          int32_t reduction, BarBand band,
                                          const Orientation& orientation) {
  constexpr int32_t kStep = M == 0 || M == 3 ? 1 : -1;
  constexpr bool kAlongX = M == 0 || M == 2;
  const int32_t top = -band.T, bottom = -band.T - band.h;
  // Indexed by a symbol's low bit: odd ("1", "3") narrow, even wide.
  const Corners shapes[2] = {
      orientation.toFrameAs<M>({0, top}, {widths.w - reduction, bottom}),
      orientation.toFrameAs<M>({0, top}, {widths.n - reduction, bottom}),
  };
  // Across the bars both shapes span the same band; along them each has
  // its own two edges.
  const auto across = [](Point p) { return kAlongX ? p.y : p.x; };
  const auto along = [](Point p) { return kAlongX ? p.x : p.y; };
  const int32_t firstAcross = across(shapes[0].first), secondAcross = across(shapes[0].second);
  const int32_t firstAlong[2] = {along(shapes[0].first), along(shapes[1].first)};
  const int32_t secondAlong[2] = {along(shapes[0].second), along(shapes[1].second)};
  const int32_t advance[2] = {kStep * widths.w, kStep * widths.n};
  // X never exceeds W (at most 32764), so it is kept in 32 bits unchanged.
  int32_t at = 0;
  for (char c : elements) {
    const auto symbol = static_cast<unsigned char>(c);
    const unsigned narrow = symbol & 1;
    if (symbol > '2') {
      const int32_t first = firstAlong[narrow] + at, second = secondAlong[narrow] + at;
      if (kAlongX) {
        gdi::Rectangle(dc, first, firstAcross, second, secondAcross);
      } else {
        gdi::Rectangle(dc, firstAcross, first, secondAcross, second);
      }
    }
    at += advance[narrow];
  }
}

// The first bar's left edge and the last bar's nominal right edge, found
// from each end of the element string (W is the sum of all its widths).
BarExtent extentOf(std::string_view elements, Widths widths, int32_t W) {
  const auto width = [&](char symbol) {
    return (elementOf(symbol) & 1) != 0 ? widths.w : widths.n;
  };
  BarExtent extent;
  size_t first = 0;
  int32_t s = 0;
  for (; first < elements.size() && !isBar(elements[first]); ++first) s += width(elements[first]);
  if (first == elements.size()) return extent;
  int32_t e = W;
  for (size_t last = elements.size() - 1; !isBar(elements[last]); --last)
    e -= width(elements[last]);
  extent.s = s;
  extent.e = e;
  return extent;
}

}  // namespace

BarExtent drawBars(HDC dc, std::string_view elements, const Layout& layout, int32_t reduction,
                   BarBand band, const Orientation& orientation) {
  const Widths widths = layout.widths;
  switch (orientation.quarterTurns()) {
    case 1:
      drawBarsAs<1>(dc, elements, widths, reduction, band, orientation);
      break;
    case 2:
      drawBarsAs<2>(dc, elements, widths, reduction, band, orientation);
      break;
    case 3:
      drawBarsAs<3>(dc, elements, widths, reduction, band, orientation);
      break;
    default:
      drawBarsAs<0>(dc, elements, widths, reduction, band, orientation);
      break;
  }
  return extentOf(elements, widths, layout.W);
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
