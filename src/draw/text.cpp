#include "draw/text.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "encode/encoder.h"
#include "layout/rounding.h"

namespace zep {
namespace {

constexpr int kSystemFontBytes = 50;  // every LOGFONT field up to 22 bytes of the face name
constexpr LONG kTenthsPerQuarterTurn = 900;
constexpr LONG kAutoFontWidthPerNarrow = 5;

// The weight, italic, underline and strike-out fields of the font for each
// text style (Options::textStyle), so that the four come from one look-up.
struct FontStyle {
  LONG weight;
  BYTE italic;
  BYTE underline;
  BYTE strikeOut;
};
constexpr auto kFontStyles = [] {
  std::array<FontStyle, 16> styles{};
  for (unsigned style = 0; style < styles.size(); ++style) {
    const Options o(style * static_cast<uint32_t>(CBF_BOLD));
    styles[style] = {o.bold() ? FW_BOLD : FW_NORMAL, BYTE{o.italic()}, BYTE{o.underline()},
                     BYTE{o.strikeout()}};
  }
  return styles;
}();

}  // namespace

LOGFONTA textFontDescription(const Request& request, const Layout& layout) {
  LOGFONTA font;
  std::memset(&font, 0, sizeof font);
  gdi::DescribeStockObject(SYSTEM_FONT, kSystemFontBytes, &font);
  const Options& o = request.options;
  font.lfHeight = layout.textHeight;
  font.lfWidth = o.autoFont() ? kAutoFontWidthPerNarrow * layout.widths.n : 0;
  font.lfEscapement = request.orientation * kTenthsPerQuarterTurn;
  font.lfOrientation = font.lfEscapement;
  const FontStyle& style = kFontStyles[o.textStyle()];
  font.lfWeight = style.weight;
  font.lfItalic = style.italic;
  font.lfUnderline = style.underline;
  font.lfStrikeOut = style.strikeOut;
  font.lfCharSet = ANSI_CHARSET;
  font.lfClipPrecision = CLIP_LH_ANGLES;
  font.lfQuality = DEFAULT_QUALITY;
  static_assert(sizeof font.lfFaceName == sizeof(BARCODEPARAMS{}.achFont), "32-byte face name");
  std::memcpy(font.lfFaceName, request.faceName, sizeof font.lfFaceName);
  return font;
}

int32_t slotWidth(int32_t W, int32_t quietWidth, size_t L) {
  return roundQuotient(W - 2 * quietWidth, static_cast<int32_t>(L));
}

int32_t slotCentre(size_t j, int32_t S, int32_t quietWidth) {
  // j S + q - S / 2, in halves: exact, and no conversion per character.
  const int64_t twice = 2 * (static_cast<int64_t>(j) * S + quietWidth) - S;
  return static_cast<int32_t>(roundHalves(twice));
}

SlotSteps slotSteps(int32_t S, int32_t quietWidth) {
  // Two slots on, the centre moves by 2 S, an even whole number, which
  // leaves the rounding of a half as it was: the steps repeat every two
  // slots.  An even S leaves no half.  An odd S leaves a half at every
  // centre, and as S is odd the floors alternate between even and odd, so
  // the halves are rounded down and up in turn: S + 1 after a centre
  // rounded down, S - 1 after one rounded up.
  //
  // The first centre is S / 2 + q, in halves S + 2 q (at most 32764 + 24 n,
  // far within 32 bits); a half is rounded up when the floor is odd.
  const int32_t twice = S + 2 * quietWidth;
  const int32_t roundedUp = twice & (twice >> 1) & 1;
  const int32_t first = (twice >> 1) + roundedUp;
  const int32_t toSecond = (S & 1) == 0 ? S : S + 1 - 2 * roundedUp;
  return {first, {toSecond, 2 * S - toSecond}};
}

namespace {

// The interpretation line at upright y0 in orientation M.  The mapping is a
// turn and a shift: the frame point of (x, y0) is the one of (0, y0) plus x
// steps of one unit along the turned x axis, which is one of the frame's
// axes.
template <int M>
void drawLineAs(gdi::Surface dc, std::string_view text, const Orientation& orientation, int32_t y0,
                const SlotSteps& slots) {
  constexpr bool kAlongX = !quarterTurned(M);
  const auto along = [](Point p) { return kAlongX ? p.x : p.y; };
  const Point origin = orientation.toFrameAs<M>({0, y0});
  const int32_t u = along(orientation.toFrameAs<M>({1, y0})) - along(origin);
  gdi::TextRun run;  // every field set here
  run.alongY = !kAlongX;
  run.across = kAlongX ? origin.y : origin.x;
  run.first = along(origin) + u * slots.first;
  run.steps[0] = u * slots.steps[0];
  run.steps[1] = u * slots.steps[1];
  run.text = text.data();
  run.count = static_cast<int>(text.size());
  gdi::CharacterRun(dc, run);
}

}  // namespace

void drawText(Recording& recording, const Request& request, const Layout& layout,
              std::string_view interpretation, int16_t quietZone, const Orientation& orientation) {
  gdi::Surface dc = recording.dc;
  DrawingObjects& objects = recording.objects;
  gdi::SetTextColor(dc, request.textColour);
  const LOGFONTA font = textFontDescription(request, layout);
  objects.textFont = gdi::SelectNewFont(dc, &font);
  gdi::SetTextAlign(dc, TA_CENTER | TA_TOP);

  const int32_t quietWidth = quietZone * layout.widths.n;
  const Options& o = request.options;
  const int32_t Yc = o.captionBelow() ? 0 : layout.CB;
  if (!o.noText()) {
    const int32_t S = slotWidth(layout.W, quietWidth, interpretation.size());
    const int32_t y0 = o.textAbove() ? -Yc : -(request.barHeight + Yc);
    const SlotSteps slots = slotSteps(S, quietWidth);
    switch (orientation.quarterTurns()) {
      case 1:
        drawLineAs<1>(dc, interpretation, orientation, y0, slots);
        break;
      case 2:
        drawLineAs<2>(dc, interpretation, orientation, y0, slots);
        break;
      case 3:
        drawLineAs<3>(dc, interpretation, orientation, y0, slots);
        break;
      default:
        drawLineAs<0>(dc, interpretation, orientation, y0, slots);
        break;
    }
  }
  if (!request.caption.empty()) {
    gdi::SetTextAlign(dc, TA_LEFT | TA_TOP);
    const int32_t y0 = o.captionBelow() ? -(layout.H - layout.CB) : 0;
    const Point p = orientation.toFrame({quietWidth, y0});
    gdi::TextOutA(dc, p.x, p.y, request.caption.data(), static_cast<int>(request.caption.size()));
  }
}

}  // namespace zep
