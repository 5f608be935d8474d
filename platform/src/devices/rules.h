// The devices' drawing rules, written once: the raster and vector devices
// apply them, and so does the picture model of the writers that paint a
// metafile's records without a device.
#pragma once

#include <algorithm>
#include <cmath>

#include "zepgdi.h"

namespace zepgdi {

// The cell height, in device units, of a font whose height is 0.
constexpr double kDefaultCellHeight = 16;

// The character cell's height (ascent + descent) of a font of height
// lfHeight, its logical units scaled by scale, in a face whose cell is
// cellPerEm ems; its em is the cell over cellPerEm.  As GDI reads a font's
// height: a positive one is the cell's, a negative one the character's (the
// cell less its internal leading, which for a scalable face is the em), 0
// the default cell.
inline double cellHeightOf(LONG lfHeight, double scale, double cellPerEm) {
  if (lfHeight > 0) return lfHeight * scale;
  if (lfHeight < 0) return -static_cast<double>(lfHeight) * scale * cellPerEm;
  return kDefaultCellHeight;
}

// Clockwise quarter turns of text as displayed.  The escapement (tenths of a
// degree, counterclockwise) is taken to the nearest quarter; without
// CLIP_LH_ANGLES it turns as displayed, with it the logical run direction
// (cos a, -sin a) is carried through the mapping, whose axes may be
// reversed (flipX, flipY: a negative scale).
inline int quarterTurns(long escapement, unsigned clipPrecision, bool flipX, bool flipY) {
  const int q =
      static_cast<int>(((std::lround(static_cast<double>(escapement) / 900.0) % 4) + 4) % 4);
  if ((clipPrecision & CLIP_LH_ANGLES) == 0) return (4 - q) % 4;
  static constexpr int kRunX[4] = {1, 0, -1, 0};
  static constexpr int kRunY[4] = {0, -1, 0, 1};
  const int dx = flipX ? -kRunX[q] : kRunX[q];
  const int dy = flipY ? -kRunY[q] : kRunY[q];
  if (dx == 1) return 0;
  if (dy == 1) return 1;
  if (dx == -1) return 2;
  return 3;
}

// What a rectangle paints: the brush's fill unless the brush is null, and
// the pen's border unless the pen is null or has the fill's own colour (a
// border that changes no pixel: the bars' pens).
struct RectanglePaint {
  bool fill;
  bool border;
};

inline RectanglePaint rectanglePaint(UINT brushStyle, COLORREF brush, UINT penStyle, COLORREF pen) {
  const bool fill = brushStyle != BS_NULL;
  return {fill, penStyle != PS_NULL && !(fill && (pen & 0xFFFFFF) == (brush & 0xFFFFFF))};
}

// Paints the rectangle x0 < x1, y0 < y1 (device units) through
// fill(x0, y0, x1, y1, colour): the fill, then the border inside it, at
// least one unit wide (penWidth in device units); a rectangle too narrow
// for two borders is the pen's colour throughout.
template <typename Fill>
void paintRectangle(double x0, double y0, double x1, double y1, RectanglePaint paint,
                    COLORREF brush, COLORREF pen, double penWidth, Fill&& fill) {
  if (paint.fill) fill(x0, y0, x1, y1, brush);
  if (!paint.border) return;
  const double t = std::max(1.0, std::fabs(penWidth));
  if (x1 - x0 <= 2 * t || y1 - y0 <= 2 * t) {
    fill(x0, y0, x1, y1, pen);
    return;
  }
  fill(x0, y0, x1, y0 + t, pen);
  fill(x0, y1 - t, x1, y1, pen);
  fill(x0, y0 + t, x0 + t, y1 - t, pen);
  fill(x1 - t, y0 + t, x1, y1 - t, pen);
}

}  // namespace zepgdi
