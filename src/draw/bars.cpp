#include "draw/bars.h"

#include "encode/encoder.h"

namespace zep {
namespace {

void record(gdi::Surface dc, const Orientation& orientation, Point a, Point b) {
  const Corners c = orientation.toFrame(a, b);
  gdi::Rectangle(dc, c.first.x, c.first.y, c.second.x, c.second.y);
}

// The bars from the first to the last, in frame units along the reading
// direction.  The mapping is a turn and a shift, so a bar is its shape at
// the upright origin moved along that direction.  No bar is narrower than
// the reduction (lReduce is at most 99 % of n), so one of a bar's two edges
// along is where its shape was moved to, and which one depends only on the
// orientation; the other edge is its reduced width further along, and the
// next bar is moved on by the bar's width and the space's.
//
// In orientation M the bars run along the frame's x axis or its y axis.
// The first corner is at the smaller x and the larger y: the moved-to edge
// in orientations 0 and 1, whose reading direction runs to larger x or to
// smaller y.
constexpr bool runsAlongX(int m) { return !quarterTurned(m); }
constexpr bool movedEdgeFirst(int m) { return m == 0 || m == 1; }

// A bar and the space after it as one key, the bar's symbol in the low
// byte; the step of each pair by its key, less that of a narrow bar and a
// narrow space.  Each symbol is one of two neighbours, so the four pairs'
// keys lie within 257 of the lowest.  Only their four steps are set; no
// other is ever read.
constexpr int pairKey(char bar, char space) {
  return static_cast<unsigned char>(bar) | static_cast<unsigned char>(space) << 8;
}
static_assert(kWideBar - kNarrowBar == 1 && kWideSpace - kNarrowSpace == 1,
              "each symbol one of two neighbours");
constexpr int kLowestPair = pairKey(kNarrowBar, kNarrowSpace);
constexpr size_t kPairSteps = 256 + 1 + 1;
using PairSteps = gdi::RunStep[kPairSteps];

// The first and the last bar, with the first bar's left edge and the last
// bar's nominal right edge.  The element string has q narrow spaces at each
// end, and every character starts with a bar and ends with a narrow space:
// the first bar is element q, at q n, and the last is the element before
// the stop character's gap, ending (q + 1) n before W.
struct BarSpan {
  size_t first = 0;
  size_t last = 0;
  BarExtent extent;
};

BarSpan barSpan(size_t elements, int16_t quietZone, Widths widths, int32_t W) {
  const auto q = static_cast<size_t>(quietZone);
  const int32_t quietWidth = quietZone * widths.n;
  return {q, elements - q - 2, {quietWidth, W - quietWidth - widths.n}};
}

// The run of the bars in span, in the frame of orientation M: from the
// first bar to the last, each with the space after it.
template <int M>
gdi::Run barRun(std::string_view elements, const BarSpan& span, Widths widths, int32_t reduction,
                BarBand band, const Orientation& orientation, PairSteps& steps) {
  constexpr bool kAlongX = runsAlongX(M);
  const auto along = [](Point p) { return kAlongX ? p.x : p.y; };
  const auto across = [](Point p) { return kAlongX ? p.y : p.x; };
  const int32_t top = -band.T, bottom = -band.T - band.h;
  const Point origin = orientation.toFrameAs<M>({0, top});
  // One unit along the upright x axis, as the frame sees it: +1 or -1.
  const int32_t unit = along(orientation.toFrameAs<M>({1, top})) - along(origin);
  for (const char bar : {kNarrowBar, kWideBar}) {
    const int32_t barWidth = bar == kNarrowBar ? widths.n : widths.w;
    // The moved-to edge is the bar's upright left edge; the other is its
    // reduced width further along.
    const int32_t extent = unit * (barWidth - reduction);
    for (const char space : {kNarrowSpace, kWideSpace}) {
      const int32_t spaceWidth = space == kNarrowSpace ? widths.n : widths.w;
      steps[pairKey(bar, space) - kLowestPair] = {extent, unit * (barWidth + spaceWidth)};
    }
  }

  // Across, every bar spans the band from its top to its bottom.
  const Corners height = orientation.toFrameAs<M>({0, top}, {0, bottom});
  gdi::Run run;  // every field set here
  run.alongY = !kAlongX;
  run.across0 = across(height.first);
  run.across1 = across(height.second);
  run.startFirst = movedEdgeFirst(M);
  run.start = along(origin) + unit * span.extent.s;
  run.steps = steps;
  run.firstPair = kLowestPair;
  run.codes = reinterpret_cast<const unsigned char*>(elements.data()) + span.first;
  run.count = static_cast<int>((span.last - span.first) / 2 + 1);
  return run;
}

// The bars in orientation M.
template <int M>
BarExtent drawBarsAs(gdi::Surface dc, std::string_view elements, int16_t quietZone,
                     const Layout& layout, int32_t reduction, BarBand band,
                     const Orientation& orientation) {
  const BarSpan span = barSpan(elements.size(), quietZone, layout.widths, layout.W);
  PairSteps steps;
  gdi::RectangleRun(dc,
                    barRun<M>(elements, span, layout.widths, reduction, band, orientation, steps));
  return span.extent;
}

}  // namespace

BarExtent drawBars(gdi::Surface dc, std::string_view elements, int16_t quietZone,
                   const Layout& layout, int32_t reduction, BarBand band,
                   const Orientation& orientation) {
  switch (orientation.quarterTurns()) {
    case 1:
      return drawBarsAs<1>(dc, elements, quietZone, layout, reduction, band, orientation);
    case 2:
      return drawBarsAs<2>(dc, elements, quietZone, layout, reduction, band, orientation);
    case 3:
      return drawBarsAs<3>(dc, elements, quietZone, layout, reduction, band, orientation);
    default:
      return drawBarsAs<0>(dc, elements, quietZone, layout, reduction, band, orientation);
  }
}

void drawBearers(gdi::Surface dc, BarExtent extent, bool quietZones, const Layout& layout,
                 BarBand band, const Orientation& orientation) {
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
