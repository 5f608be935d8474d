#include "draw/bars.h"

#include <cstring>

#include "encode/encoder.h"

namespace zep {
namespace {

void record(gdi::Surface dc, const Orientation& orientation, Point a, Point b) {
  const Corners c = orientation.toFrame(a, b);
  gdi::Rectangle(dc, c.first.x, c.first.y, c.second.x, c.second.y);
}

// A bar and the element after it as one key: the two symbols read as one
// 16-bit number, less that of a narrow bar and a narrow space.  Each symbol
// is one of two neighbours, and the two bytes weigh 1 and 256 in either
// byte order, so the four pairs of a bar and a space give the keys 0, 1,
// 256 and 257.
uint16_t pairBits(const unsigned char* pair) {
  uint16_t bits = 0;
  std::memcpy(&bits, pair, sizeof bits);
  return bits;
}
ptrdiff_t pairKey(const unsigned char* pair) {
  static constexpr unsigned char kLowest[2] = {kNarrowBar, kNarrowSpace};
  return ptrdiff_t{pairBits(pair)} - ptrdiff_t{pairBits(kLowest)};
}
static_assert(kWideBar - kNarrowBar == 1 && kWideSpace - kNarrowSpace == 1,
              "each symbol one of two neighbours");
constexpr size_t kPairKeys = 256 + 1 + 1;

// Every character has four bars.
constexpr size_t kMaxBars = 4 * kMaxMessage;

// The bars from the first to the last, in frame units along the reading
// direction.  The mapping is a turn and a shift, so a bar is its shape at
// the upright origin moved along that direction.  No bar is narrower than
// the reduction (lReduce is at most 99 % of n), so one of a bar's two edges
// along is where its shape was moved to, and which one depends only on the
// orientation; the other edge, each pair's advance and the two edges across
// (the same for every bar) are worked out once.
//
// In orientation M the bars run along the frame's x axis or its y axis.
// The first corner is at the smaller x and the larger y: the moved-to edge
// in orientations 0 and 1, whose reading direction runs to larger x or to
// smaller y.
constexpr bool runsAlongX(int m) { return !quarterTurned(m); }
constexpr bool movedEdgeFirst(int m) { return m == 0 || m == 1; }

// Left without initializers, as is the run, so that a run does not clear
// its table.
struct PairStep {
  int32_t farEdge;  // the bar's other edge along, from the moved-to edge
  int32_t advance;  // from this bar to the next
};
struct BarRun {
  const unsigned char* last;  // the last bar's symbol
  ptrdiff_t elements;         // from the first bar up to the last
  int32_t at;                 // where the first bar's shape is moved to
  int32_t firstAcross;        // the edges across, the same for every bar
  int32_t secondAcross;
  // Only the entries of the four pairs of a bar and a space are set; no
  // other key is ever read.
  PairStep steps[kPairKeys];
};

// The edges along of every bar, two a bar in the order of its corners,
// into edges; the number of bars.  The element string alternates bar and
// space from the first bar to the last, so each step takes a bar and the
// space after it, by their pair's key.
template <int M>
size_t barEdges(const BarRun& run, int32_t* edges) {
  constexpr bool kAtFirst = movedEdgeFirst(M);
  // Counted up to the pair after the last bar's, the last bar's pair being
  // that bar and the stop character's gap.
  const unsigned char* end = run.last + 2;
  int32_t at = run.at;
  int32_t* out = edges;
  const auto put = [&](const unsigned char* pair) {
    const PairStep& step = run.steps[pairKey(pair)];
    const int32_t other = at + step.farEdge;
    out[0] = kAtFirst ? at : other;
    out[1] = kAtFirst ? other : at;
    out += 2;
    at += step.advance;
  };
  // Every character has four bars, so the pairs come in fours: a character
  // a turn.
  for (ptrdiff_t i = -run.elements - 2; i != 0; i += 8) {
    put(end + i);
    put(end + i + 2);
    put(end + i + 4);
    put(end + i + 6);
  }
  return static_cast<size_t>(out - edges) / 2;
}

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

// The run of the bars in span, in the frame of orientation M.
template <int M>
void setRun(std::string_view elements, const BarSpan& span, Widths widths, int32_t reduction,
            BarBand band, const Orientation& orientation, BarRun& run) {
  constexpr bool kAlongX = runsAlongX(M);
  const auto along = [](Point p) { return kAlongX ? p.x : p.y; };
  const auto across = [](Point p) { return kAlongX ? p.y : p.x; };
  const int32_t top = -band.T, bottom = -band.T - band.h;
  const Point origin = orientation.toFrameAs<M>({0, top});
  // One unit along the upright x axis, as the frame sees it: +1 or -1.
  const int32_t unit = along(orientation.toFrameAs<M>({1, top})) - along(origin);
  const auto* symbols = reinterpret_cast<const unsigned char*>(elements.data());
  run.last = symbols + span.last;
  run.elements = static_cast<ptrdiff_t>(span.last - span.first);
  run.at = along(origin) + unit * span.extent.s;
  // Across, every bar spans the band from its top to its bottom.
  const Corners height = orientation.toFrameAs<M>({0, top}, {0, bottom});
  run.firstAcross = across(height.first);
  run.secondAcross = across(height.second);
  for (const char bar : {kNarrowBar, kWideBar}) {
    const int32_t barWidth = bar == kNarrowBar ? widths.n : widths.w;
    // The moved-to edge is the bar's upright left edge; the other is its
    // reduced width further along.
    const int32_t farEdge = unit * (barWidth - reduction);
    for (const char space : {kNarrowSpace, kWideSpace}) {
      const int32_t spaceWidth = space == kNarrowSpace ? widths.n : widths.w;
      const unsigned char pair[2] = {static_cast<unsigned char>(bar),
                                     static_cast<unsigned char>(space)};
      run.steps[pairKey(pair)] = {farEdge, unit * (barWidth + spaceWidth)};
    }
  }
}

// The bars in orientation M.
template <int M>
BarExtent drawBarsAs(gdi::Surface dc, std::string_view elements, int16_t quietZone,
                     const Layout& layout, int32_t reduction, BarBand band,
                     const Orientation& orientation) {
  const BarSpan span = barSpan(elements.size(), quietZone, layout.widths, layout.W);
  BarRun run;
  setRun<M>(elements, span, layout.widths, reduction, band, orientation, run);
  int32_t edges[2 * kMaxBars];
  const size_t bars = barEdges<M>(run, edges);
  gdi::RectangleRow(dc, !runsAlongX(M), run.firstAcross, run.secondAcross, edges, bars);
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
