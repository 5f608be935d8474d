// The raster and vector devices: mapping, drawing on the canvas, the
// capabilities.
#include "devices/device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "devices/rules.h"

namespace zepgdi {
namespace {

// device = logical * s + o, on each axis.
struct Mapping {
  double sx = 1, sy = 1, ox = 0, oy = 0;
  double x(double v) const { return v * sx + ox; }
  double y(double v) const { return v * sy + oy; }
};

Mapping mappingOf(const Device& d) {
  const DcState& s = d.state;
  double wx = s.winExtX, wy = s.winExtY, vx = s.vpExtX, vy = s.vpExtY;
  double unitsPerMm = 0;
  switch (s.mapMode) {
    case MM_TEXT:
      wx = wy = vx = vy = 1;
      break;
    case MM_LOMETRIC:
      unitsPerMm = 10;
      break;
    case MM_HIMETRIC:
      unitsPerMm = 100;
      break;
    case MM_LOENGLISH:
      unitsPerMm = 100 / 25.4;
      break;
    case MM_HIENGLISH:
      unitsPerMm = 1000 / 25.4;
      break;
    case MM_TWIPS:
      unitsPerMm = 1440 / 25.4;
      break;
    default:
      break;
  }
  if (unitsPerMm != 0) {
    wx = d.horzSize * unitsPerMm;
    wy = d.vertSize * unitsPerMm;
    vx = d.horzRes;
    vy = -d.vertRes;
  }
  Mapping m;
  m.sx = wx != 0 ? vx / wx : 0;
  m.sy = wy != 0 ? vy / wy : 0;
  if (s.mapMode == MM_ISOTROPIC) {
    const double both = std::min(std::fabs(m.sx), std::fabs(m.sy));
    m.sx = std::copysign(both, m.sx);
    m.sy = std::copysign(both, m.sy);
  }
  m.ox = s.vpOrgX - s.winOrgX * m.sx;
  m.oy = s.vpOrgY - s.winOrgY * m.sy;
  return m;
}

}  // namespace

void drawRectangle(Device& d, int left, int top, int right, int bottom) {
  const Mapping m = mappingOf(d);
  const double x0 = std::min(m.x(left), m.x(right)), x1 = std::max(m.x(left), m.x(right));
  const double y0 = std::min(m.y(top), m.y(bottom)), y1 = std::max(m.y(top), m.y(bottom));
  Canvas& c = *d.canvas;
  const LOGBRUSH& brush = d.state.brush->brush;
  const PenData& pen = d.state.pen->pen;
  paintRectangle(x0, y0, x1, y1, rectanglePaint(brush.lbStyle, brush.lbColor, pen.style, pen.color),
                 brush.lbColor, pen.color, pen.width * m.sx,
                 [&](double a0, double b0, double a1, double b1, COLORREF colour) {
                   c.fillRect(a0, b0, a1, b1, colour);
                 });
}

bool drawText(Device& d, int x, int y, const char* text, int count) try {
  const Mapping m = mappingOf(d);
  const LOGFONTA& f = d.state.font->font;
  CanvasFont& cf = d.canvasFont;
  const void* nul = std::memchr(f.lfFaceName, '\0', LF_FACESIZE);
  cf.face.assign(f.lfFaceName,
                 nul != nullptr ? static_cast<const char*>(nul) - f.lfFaceName : LF_FACESIZE);
  cf.width = f.lfWidth * std::fabs(m.sx);
  cf.weight = f.lfWeight == 0 ? FW_NORMAL : f.lfWeight;
  cf.italic = f.lfItalic != 0;
  const FontMetrics fm = fontMetrics(cf.face, cf.weight >= 600, cf.italic);
  cf.cellHeight = cellHeightOf(f.lfHeight, std::fabs(m.sy), fm.ascent + fm.descent);
  cf.underline = f.lfUnderline != 0;
  cf.strikeout = f.lfStrikeOut != 0;
  cf.quarterTurns = quarterTurns(f.lfEscapement, f.lfClipPrecision, m.sx < 0, m.sy < 0);
  const TextAnchor anchor =
      (d.state.textAlign & TA_CENTER) == TA_CENTER ? TextAnchor::TopCenter : TextAnchor::TopLeft;
  d.canvas->drawText(m.x(x), m.y(y), std::string_view(text, static_cast<size_t>(count)), cf, anchor,
                     d.state.textColor);
  return true;
} catch (const std::bad_alloc&) {
  return false;
}

Device* newDevice(DcType type, std::unique_ptr<Canvas> canvas) {
  auto* d = reserve<Device>(Kind::Dc);
  if (d == nullptr) return nullptr;
  SpinGuard guard(d->lock);
  d->type = type;
  initialState(d->state, SYSTEM_FONT);
  d->saved.clear();
  d->canvas = std::move(canvas);
  d->openHandle = d->handle.load(std::memory_order_relaxed);
  return d;
}

void setDeviceSize(Device& d, int horzRes, int vertRes, int horzSize, int vertSize) {
  d.horzRes = horzRes;
  d.vertRes = vertRes;
  d.horzSize = horzSize;
  d.vertSize = vertSize;
  d.logPixelsX = horzSize > 0 ? static_cast<int>(std::lround(horzRes * 25.4 / horzSize)) : 0;
  d.logPixelsY = vertSize > 0 ? static_cast<int>(std::lround(vertRes * 25.4 / vertSize)) : 0;
}

int deviceCaps(const Device& d, int index) {
  switch (index) {
    case TECHNOLOGY:
      return d.type == DcType::Raster ? DT_RASDISPLAY : DT_RASPRINTER;
    case HORZRES:
      return d.horzRes;
    case VERTRES:
      return d.vertRes;
    case HORZSIZE:
      return d.horzSize;
    case VERTSIZE:
      return d.vertSize;
    case LOGPIXELSX:
      return d.logPixelsX;
    case LOGPIXELSY:
      return d.logPixelsY;
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    default:
      return 0;
  }
}

bool closeDevice(Device& d, ReleaseList& released) {
  const bool ok = d.canvas ? d.canvas->finish() : true;
  d.canvas.reset();
  d.openHandle = 0;
  released.addState(d.state);
  for (const DcState& s : d.saved) released.addState(s);
  d.saved.clear();
  return ok;
}

}  // namespace zepgdi
