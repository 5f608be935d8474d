// The records' state and the devices' drawing rules, once for every writer
// that reads a metafile without playing it.
#include "render/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "devices/fonts.h"
#include "devices/rules.h"
#include "records/reading.h"
#include "render/render.h"

namespace zepgdi {
namespace {

constexpr uint16_t kTaCenter = 6, kTaRight = 2, kTaBaseline = 24, kTaBottom = 8;

struct Object {
  enum Kind { kPen, kBrush, kFont } kind = kPen;
  UINT style = 0;
  COLORREF color = 0;
  int penWidth = 0;
  FontRecord font;
};

struct State {
  State() {
    brush.kind = Object::kBrush;  // the white brush and black pen a context starts with
    brush.color = 0x00FFFFFF;
    font.kind = Object::kFont;
  }
  Object pen, brush, font;
  COLORREF textColor = 0;
  uint16_t textAlign = 0;
  int32_t winOrgX = 0, winOrgY = 0, winExtX = 0, winExtY = 0;
};

FontRecord fontRecordOf(const LOGFONTA& f) {
  FontRecord r;
  r.height = static_cast<int16_t>(f.lfHeight);
  r.width = static_cast<int16_t>(f.lfWidth);
  r.escapement = static_cast<int16_t>(f.lfEscapement);
  r.weight = static_cast<int16_t>(f.lfWeight);
  r.italic = f.lfItalic != 0;
  r.underline = f.lfUnderline != 0;
  r.strikeout = f.lfStrikeOut != 0;
  r.clip = f.lfClipPrecision;
  r.face.assign(f.lfFaceName, strnlen(f.lfFaceName, LF_FACESIZE));
  return r;
}

class Reader final : public RecordReader {
 public:
  Reader(int32_t xExt, int32_t yExt, bool paper, Painter& painter)
      : xExt_(xExt), yExt_(yExt), paper_(paper), painter_(painter) {}

  void setWindowOrg(int x, int y) override {
    s_.winOrgX = x;
    s_.winOrgY = y;
  }
  void setWindowExt(int x, int y) override {
    s_.winExtX = x;
    s_.winExtY = y;
  }
  void setTextColor(COLORREF c) override { s_.textColor = c; }
  void setTextAlign(UINT align) override { s_.textAlign = static_cast<uint16_t>(align); }
  void saveDc() override { saved_.save(s_); }
  void restoreDc(int n) override { saved_.restore(n, &s_); }
  void createPen(const PenRecord& p) override {
    Object o;
    o.kind = Object::kPen;
    o.style = p.style;
    o.penWidth = p.width;
    o.color = p.color;
    table_.add(std::move(o));
  }
  void createBrush(const LOGBRUSH& b) override {
    Object o;
    o.kind = Object::kBrush;
    o.style = b.lbStyle;
    o.color = b.lbColor;
    table_.add(std::move(o));
  }
  void createFont(const LOGFONTA& f) override {
    Object o;
    o.kind = Object::kFont;
    o.font = fontRecordOf(f);
    table_.add(std::move(o));
  }
  void selectObject(uint32_t slot) override {
    const Object* o = table_.at(slot);
    if (o == nullptr) return;
    if (o->kind == Object::kPen) s_.pen = *o;
    if (o->kind == Object::kBrush) s_.brush = *o;
    if (o->kind == Object::kFont) s_.font = *o;
  }
  void deleteObject(uint32_t slot) override { table_.remove(slot); }

  // A picture that drew nothing is white paper.
  void finish() {
    if (paper_) painter_.rect(0, 0, xExt_, yExt_, kPaperColour);
    paper_ = false;
  }

 private:
  double sx() const { return s_.winExtX != 0 ? static_cast<double>(xExt_) / s_.winExtX : 1; }
  double sy() const { return s_.winExtY != 0 ? static_cast<double>(yExt_) / s_.winExtY : 1; }
  double mapX(double x) const { return (x - s_.winOrgX) * sx(); }
  double mapY(double y) const { return (y - s_.winOrgY) * sy(); }

  // White paper under the first element, unless that element covers the
  // whole frame itself.
  void paper(double x0, double y0, double x1, double y1) {
    if (!paper_) return;
    paper_ = false;
    if (x0 <= 0 && y0 <= 0 && x1 >= xExt_ && y1 >= yExt_) return;
    painter_.rect(0, 0, xExt_, yExt_, kPaperColour);
  }

  // The brush's fill and the pen's border, by the devices' rule.
  void rectangle(int left, int top, int right, int bottom) override {
    const double x0 = std::min(mapX(left), mapX(right)), x1 = std::max(mapX(left), mapX(right));
    const double y0 = std::min(mapY(top), mapY(bottom)), y1 = std::max(mapY(top), mapY(bottom));
    if (!(x1 > x0) || !(y1 > y0)) return;
    const RectanglePaint paint =
        rectanglePaint(s_.brush.style, s_.brush.color, s_.pen.style, s_.pen.color);
    if (paint.fill || paint.border) paper(x0, y0, x1, y1);
    paintRectangle(x0, y0, x1, y1, paint, s_.brush.color, s_.pen.color, s_.pen.penWidth * sx(),
                   [&](double a0, double b0, double a1, double b1, COLORREF colour) {
                     if (a1 > a0 && b1 > b0) painter_.rect(a0, b0, a1, b1, colour);
                   });
  }

  void text(int x, int y, std::string_view bytes) override {
    if (bytes.find_first_not_of('\0') == std::string_view::npos) return;
    const FontRecord& f = s_.font.font;
    std::shared_ptr<Typeface> face = typeface(f.face, f.bold(), f.italic);
    const FontMetrics& m = face->metrics();
    const double cellPerEm = m.ascent + m.descent;
    const double em = cellHeightOf(f.height, std::fabs(sy()), cellPerEm) / cellPerEm;
    double xScale = 1;
    if (f.width != 0 && m.averageWidth > 0)
      xScale = std::abs(f.width) * std::fabs(sx()) / (m.averageWidth * em);
    const uint16_t align = s_.textAlign;
    TextRun run{};
    run.x = mapX(x);
    run.y = mapY(y);
    run.bytes = bytes;
    run.font = &f;
    run.face = std::move(face);
    run.metrics = &m;
    run.em = em;
    run.xScale = xScale;
    run.turns = quarterTurns(f.escapement, f.clip, sx() < 0, sy() < 0);
    run.align = (align & kTaCenter) == kTaCenter ? TextAlign::Centre
                : (align & kTaRight) != 0        ? TextAlign::Right
                                                 : TextAlign::Left;
    run.base = (align & kTaBaseline) == kTaBaseline ? TextBase::Baseline
               : (align & kTaBottom) != 0           ? TextBase::Bottom
                                                    : TextBase::Top;
    run.color = s_.textColor;
    paper(run.x, run.y, run.x, run.y);
    painter_.text(run);
  }

  int32_t xExt_, yExt_;
  bool paper_;
  Painter& painter_;
  State s_;
  SavedStates<State> saved_;
  ObjectTable<Object> table_;
};

}  // namespace

GlyphMatrix runFrame(const TextRun& run) {
  // Clockwise quarter turns, y growing downward: (u, v) -> (-v, u) for one.
  static constexpr double kCos[4] = {1, 0, -1, 0};
  static constexpr double kSin[4] = {0, 1, 0, -1};
  const int q = run.turns & 3;
  return {kCos[q], -kSin[q], kSin[q], kCos[q], run.x, run.y};
}

GlyphMatrix compose(const GlyphMatrix& a, const GlyphMatrix& b) {
  return {a.xx * b.xx + a.xy * b.yx, a.xx * b.xy + a.xy * b.yy, a.yx * b.xx + a.yy * b.yx,
          a.yx * b.xy + a.yy * b.yy, a.mapX(b.x0, b.y0),        a.mapY(b.x0, b.y0)};
}

void paintPicture(const uint8_t* b, size_t n, int32_t xExt, int32_t yExt, bool paper,
                  Painter& painter) {
  Reader reader(xExt, yExt, paper, painter);
  readCheckedRecords(b, n, reader);
  reader.finish();
}

int writeDocument(const uint8_t* b, size_t n, int32_t xExt, int32_t yExt, uint32_t flags,
                  DocumentPainter& doc, Sink& out) {
  paintPicture(b, n, xExt, yExt, (flags & ZEP_RENDER_TRANSPARENT) == 0, doc);
  const std::string text = doc.finish();
  return out.write(text.data(), text.size()) ? ZEP_RENDER_OK : ZEP_RENDER_EWRITE;
}

}  // namespace zepgdi
