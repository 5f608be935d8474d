#include "layout/layout.h"

#include "layout/rounding.h"

namespace zep {
namespace {

constexpr double kUnitsPerInch = 2540.0;
constexpr int32_t kUnitsPerHundredPoints = 3528;  // 35.28 units a point
constexpr double kOneDotLimit = 1.25;             // narrow dots below this become one dot

int16_t toWidth(double x) { return static_cast<int16_t>(roundHalfEven(x)); }

}  // namespace

int16_t wideWidth(int16_t n, float ratio) { return toWidth(static_cast<double>(ratio) * n); }

Widths snapWidths(int16_t narrow, float ratio, int32_t dpi) {
  const float u = static_cast<float>(kUnitsPerInch / dpi);
  const float d = static_cast<float>(narrow / static_cast<double>(u));
  Widths snapped;
  if (d >= kOneDotLimit) {
    const double narrowDots = static_cast<double>(roundHalfEven(d));
    const double wideDots = static_cast<double>(roundHalfEven(static_cast<double>(ratio) * d));
    snapped.n = toWidth(narrowDots * u);
    snapped.w = toWidth(wideDots * u);
  } else {
    snapped.n = toWidth(u);
    snapped.w = static_cast<int16_t>((ratio < 2.5f ? 2 : 3) * snapped.n);
  }
  return snapped;
}

int32_t snapResolution(int orientation, int32_t dpiX, int32_t dpiY) {
  return quarterTurned(orientation) ? dpiY : dpiX;
}

int snapToDevice(const Request& request, int32_t dpi, Widths& widths) {
  if (!kSnapResolution.contains(dpi)) return CBE_RESOLUTION;
  widths = snapWidths(request.narrow, request.ratio, dpi);
  return CBE_OK;
}

int32_t symbolWidth(size_t elements, size_t wide, Widths widths) {
  const auto w = static_cast<int32_t>(wide);
  return (static_cast<int32_t>(elements) - w) * widths.n + w * widths.w;
}

int32_t textHeight(const Request& request) {
  if (request.options.autoFont()) return request.barHeight / 6;
  // 35.28 p never ends in exactly .5 (28 p mod 100 is never 50), so for the
  // font size's 1 to 1000 a half added and the quotient truncated round it.
  return (kUnitsPerHundredPoints * request.points + 50) / 100;
}

int measureSymbol(const Request& request, size_t elements, size_t wide, Widths widths,
                  Layout& layout) {
  layout.widths = widths;
  layout.W = symbolWidth(elements, wide, widths);
  layout.textHeight = textHeight(request);
  layout.IB = request.options.noText() ? 0 : layout.textHeight;
  layout.CB = request.caption.empty() ? 0 : layout.textHeight;
  layout.H = layout.IB + request.barHeight + layout.CB;
  const bool turned = quarterTurned(request.orientation);
  layout.FW = turned ? layout.H : layout.W;
  layout.FH = turned ? layout.W : layout.H;
  // The width is checked first.
  if (!kSymbolWidth.contains(layout.W)) return CBE_TOOWIDE;
  if (!kSymbolHeight.contains(layout.H)) return CBE_TOOWIDE;
  return CBE_OK;
}

}  // namespace zep
