// What a metafile paints, read straight from its records for the writers
// that need no device (SVG, EPS, PDF, PNG): filled rectangles and runs of
// text in frame units (0.01 mm for ours, y growing downward from the top
// left corner), in painting order.
//
// One reader keeps the state the records set (window, objects, selections,
// text colour and alignment, saved states) and applies the devices' rules
// once: a rectangle's pen border inside it, at least one unit wide, left out
// where it has the fill's colour; the text's size from its cell height and
// the face's metrics; its turn by the platform's rule; white paper under the
// first element unless that element covers the frame.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devices/canvas.h"
#include "devices/fonts.h"
#include "records/records.h"
#include "zepgdi.h"

namespace zepgdi {

// A font as its create record describes it.
struct FontRecord {
  int16_t height = 0, width = 0, escapement = 0, weight = FW_NORMAL;
  bool italic = false, underline = false, strikeout = false;
  uint8_t clip = 0;
  std::string face;  // up to its NUL, at most LF_FACESIZE bytes
  bool bold() const { return weight >= 600; }
};

enum class TextAlign : uint8_t { Left, Centre, Right };
enum class TextBase : uint8_t { Top, Baseline, Bottom };

// One text record, placed.
struct TextRun {
  double x, y;             // the reference point
  std::string_view bytes;  // Windows-1252, as recorded
  const FontRecord* font;
  std::shared_ptr<Typeface> face;  // the calling thread's; a painter may keep it
  const FontMetrics* metrics;
  double em;      // the font size
  double xScale;  // the glyphs' width against their height, 1 for the face's own
  int turns;      // clockwise quarter turns about the reference point
  TextAlign align;
  TextBase base;
  uint32_t color;  // COLORREF
  // The baseline below the reference point, before the turn.
  double baseline() const {
    if (base == TextBase::Baseline) return 0;
    if (base == TextBase::Bottom) return -metrics->descent * em;
    return metrics->ascent * em;
  }
};

// The map from a run's own coordinates (u along the text from the
// reference point, v downward from it, frame units) to the frame.
GlyphMatrix runFrame(const TextRun& run);

// a after b: (a * b)(p) = a(b(p)).
GlyphMatrix compose(const GlyphMatrix& a, const GlyphMatrix& b);

// Calls glyph(g, m) for each glyph of the run with the map m from the
// glyph's em units to the frame, and then bar(x0, y0, x1, y1) for the
// underline and strikeout strokes, in the frame with x0 < x1 and y0 < y1
// (at least minimum thick across the run).
template <typename Glyphs, typename Bars>
void layOut(const TextRun& run, double minimum, Glyphs&& glyph, Bars&& bar) {
  const double em = run.em, wide = em * run.xScale;
  const double advance = advanceOf(*run.face, run.bytes) * wide;
  const double left = run.align == TextAlign::Centre  ? -advance / 2
                      : run.align == TextAlign::Right ? -advance
                                                      : 0;
  const double baseline = run.baseline();
  const GlyphMatrix frame = runFrame(run);
  double pen = left;
  for (char c : run.bytes) {
    const Glyph& g = run.face->glyph(static_cast<uint8_t>(c));
    if (!g.ops.empty()) glyph(g, compose(frame, GlyphMatrix{wide, 0, 0, -em, pen, baseline}));
    pen += g.advance * wide;
  }
  const FontMetrics& m = *run.metrics;
  const auto toFrame = [&](double u0, double v0, double u1, double v1) {
    const double xa = frame.mapX(u0, v0), ya = frame.mapY(u0, v0);
    const double xb = frame.mapX(u1, v1), yb = frame.mapY(u1, v1);
    bar(std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb));
  };
  if (run.font->underline) {
    const double t = std::max(m.underlineThickness * em, minimum);
    const double centre = baseline - m.underlineCentre * em;
    toFrame(left, centre - t / 2, left + advance, centre + t / 2);
  }
  if (run.font->strikeout) {
    const double t = std::max(m.strikeoutThickness * em, minimum);
    const double top = baseline - m.strikeoutTop * em;
    toFrame(left, top, left + advance, top + t);
  }
}

// Takes what a picture paints.  Rectangles come with x0 < x1 and y0 < y1.
class Painter {
 public:
  virtual ~Painter() = default;
  virtual void rect(double x0, double y0, double x1, double y1, uint32_t colorref) = 0;
  virtual void text(const TextRun& run) = 0;
};

// A painter that gathers the whole document as text, handed out once painted.
class DocumentPainter : public Painter {
 public:
  virtual std::string finish() = 0;
};

constexpr uint32_t kPaperColour = 0x00FFFFFF;

// Reads checked records (checkedLength's bytes) into painter; paper: lay
// white paper under the picture.
void paintPicture(const uint8_t* b, size_t n, int32_t xExt, int32_t yExt, bool paper,
                  Painter& painter);

}  // namespace zepgdi
