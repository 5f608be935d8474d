#include "draw/text.h"

#include <cstring>

#include "layout/rounding.h"

namespace zep {
namespace {

constexpr int kSystemFontBytes = 50;  // every LOGFONT field up to 22 bytes of the face name
constexpr LONG kTenthsPerQuarterTurn = 900;
constexpr LONG kAutoFontWidthPerNarrow = 5;

}  // namespace

LOGFONTA textFontDescription(HGDIOBJ systemFont, const Request& request, const Layout& layout) {
  LOGFONTA font;
  std::memset(&font, 0, sizeof font);
  gdi::GetObjectA(systemFont, kSystemFontBytes, &font);
  const Options& o = request.options;
  font.lfHeight = layout.textHeight;
  font.lfWidth = o.autoFont() ? kAutoFontWidthPerNarrow * layout.widths.n : 0;
  font.lfEscapement = request.orientation * kTenthsPerQuarterTurn;
  font.lfOrientation = font.lfEscapement;
  font.lfWeight = o.bold() ? FW_BOLD : FW_NORMAL;
  font.lfItalic = o.italic() ? 1 : 0;
  font.lfUnderline = o.underline() ? 1 : 0;
  font.lfStrikeOut = o.strikeout() ? 1 : 0;
  font.lfCharSet = ANSI_CHARSET;
  font.lfClipPrecision = CLIP_LH_ANGLES;
  font.lfQuality = DEFAULT_QUALITY;
  static_assert(sizeof font.lfFaceName == sizeof(BARCODEPARAMS{}.achFont), "32-byte face name");
  std::memcpy(font.lfFaceName, request.faceName, sizeof font.lfFaceName);
  return font;
}

int32_t slotWidth(int32_t W, int32_t quietWidth, size_t L) {
  return static_cast<int32_t>(
      roundHalfEven(static_cast<double>(W - 2 * quietWidth) / static_cast<double>(L)));
}

int32_t slotCentre(size_t j, int32_t S, int32_t quietWidth) {
  // j S + q - S / 2, in halves: exact, and no conversion per character.
  const int64_t twice = 2 * (static_cast<int64_t>(j) * S + quietWidth) - S;
  return static_cast<int32_t>(roundHalves(twice));
}

void drawText(Recording& recording, const Request& request, const Layout& layout,
              std::string_view interpretation, int16_t quietZone, const Orientation& orientation) {
  HDC dc = recording.dc;
  DrawingObjects& objects = recording.objects;
  gdi::SetTextColor(dc, request.textColour);
  objects.systemFont = gdi::GetStockObject(SYSTEM_FONT);
  const LOGFONTA font = textFontDescription(objects.systemFont, request, layout);
  objects.textFont = gdi::CreateFontIndirectA(&font);
  gdi::SelectObject(dc, objects.textFont);
  gdi::SetTextAlign(dc, TA_CENTER | TA_TOP);

  const int32_t quietWidth = quietZone * layout.widths.n;
  const Options& o = request.options;
  const int32_t Yc = o.captionBelow() ? 0 : layout.CB;
  if (!o.noText()) {
    const size_t L = interpretation.size();
    const int32_t S = slotWidth(layout.W, quietWidth, L);
    const int32_t y0 = o.textAbove() ? -Yc : -(request.barHeight + Yc);
    // The mapping is a turn and a shift: the frame point of (x, y0) is the
    // one of (0, y0) plus x steps of one unit along the turned x axis.
    const Point origin = orientation.toFrame({0, y0});
    const Point unit = orientation.toFrame({1, y0});
    const Point step = {unit.x - origin.x, unit.y - origin.y};
    for (size_t j = 1; j <= L; ++j) {
      const int32_t x = slotCentre(j, S, quietWidth);
      gdi::TextOutA(dc, origin.x + step.x * x, origin.y + step.y * x, &interpretation[j - 1], 1);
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
