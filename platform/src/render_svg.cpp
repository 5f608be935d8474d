// SVG straight from the records: one <rect> per painted rectangle, one
// <text> per text record, in the picture's own unit (0.01 mm for ours) with
// a viewBox of the frame and a width and height in millimetres.
//
// Consecutive elements of the same paint share a <g> that carries it, so a
// symbol is a few kilobytes.  Text is placed the way the platform's devices
// place it (the cell's top at the reference point, the turn about it), with
// the font size taken from the cell height and the face's metrics, which are
// the only font data needed: they are cached per thread and face, and no
// lock is taken once they are known.
#include <charconv>
#include <cmath>

#include "render.h"

namespace zepgdi {
namespace {

constexpr uint16_t kTaCenter = 6, kTaRight = 2, kTaBaseline = 24, kTaBottom = 8;
constexpr double kDefaultCellHeight = 16;  // a font height of 0, as the devices draw it

struct FontRecord {
  int16_t height = 0, width = 0, escapement = 0, weight = FW_NORMAL;
  bool italic = false, underline = false, strikeout = false;
  uint8_t clip = 0;
  std::string face;
};

struct Object {
  enum Kind { kFree, kPen, kBrush, kFont } kind = kFree;
  uint16_t style = 0;
  uint32_t color = 0;
  int16_t penWidth = 0;
  FontRecord font;
};

struct State {
  State() { brush.color = 0x00FFFFFF; }  // the white brush and black pen a context starts with
  Object pen, brush, font;
  uint32_t textColor = 0;
  uint16_t textAlign = 0;
  int32_t winOrgX = 0, winOrgY = 0, winExtX = 0, winExtY = 0;
};

void appendNumber(std::string& out, double v) {
  char text[40];
  const double whole = std::nearbyint(v);
  std::to_chars_result r;
  if (std::fabs(v - whole) < 0.005 && std::fabs(whole) < 1e15) {
    r = std::to_chars(text, text + sizeof text, static_cast<long long>(whole));
  } else {
    r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 2);
    while (r.ptr[-1] == '0') --r.ptr;
    if (r.ptr[-1] == '.') --r.ptr;
  }
  out.append(text, r.ptr);
}

void appendColor(std::string& out, uint32_t colorref) {
  static constexpr char kHex[] = "0123456789abcdef";
  const uint8_t rgb[3] = {static_cast<uint8_t>(colorref), static_cast<uint8_t>(colorref >> 8),
                          static_cast<uint8_t>(colorref >> 16)};
  out += '#';
  for (uint8_t c : rgb) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
}

// XML text with the characters XML 1.0 cannot hold (C0 controls but tab,
// line feed and carriage return) left out.
void appendEscaped(std::string& out, std::string_view utf8) {
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
        break;
    }
  }
}

class SvgWriter {
 public:
  SvgWriter(int32_t xExt, int32_t yExt, bool paper) : xExt_(xExt), yExt_(yExt), paper_(paper) {
    out_.reserve(8192);
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
    out_ += " xml:space=\"preserve\" width=\"";
    appendNumber(out_, xExt / 100.0);
    out_ += "mm\" height=\"";
    appendNumber(out_, yExt / 100.0);
    out_ += "mm\" viewBox=\"0 0 ";
    appendNumber(out_, xExt);
    out_ += ' ';
    appendNumber(out_, yExt);
    out_ += "\">\n";
  }

  void play(const MetaRecord& r) {
    switch (r.function) {
      case kMetaSetWindowOrg:
        s_.winOrgX = r.arg(1);
        s_.winOrgY = r.arg(0);
        break;
      case kMetaSetWindowExt:
        s_.winExtX = r.arg(1);
        s_.winExtY = r.arg(0);
        break;
      case kMetaSetTextColor:
        s_.textColor = get32(r.params);
        break;
      case kMetaSetTextAlign:
        s_.textAlign = get16(r.params);
        break;
      case kMetaSaveDc:
        saved_.push_back(s_);
        break;
      case kMetaRestoreDc: {
        const int n = r.arg(0);
        const size_t back =
            n < 0 ? static_cast<size_t>(-n) : saved_.size() + 1 - static_cast<size_t>(n);
        if (n != 0 && back >= 1 && back <= saved_.size()) {
          s_ = saved_[saved_.size() - back];
          saved_.resize(saved_.size() - back);
        }
        break;
      }
      case kMetaCreatePenIndirect: {
        Object o;
        o.kind = Object::kPen;
        o.style = get16(r.params);
        o.penWidth = r.arg(1);
        o.color = get32(r.params + 6);
        add(o);
        break;
      }
      case kMetaCreateBrushIndirect: {
        Object o;
        o.kind = Object::kBrush;
        o.style = get16(r.params);
        o.color = get32(r.params + 2);
        add(o);
        break;
      }
      case kMetaCreateFontIndirect:
        add(font(r));
        break;
      case kMetaSelectObject: {
        const size_t slot = get16(r.params);
        if (slot >= table_.size()) break;
        const Object& o = table_[slot];
        if (o.kind == Object::kPen) s_.pen = o;
        if (o.kind == Object::kBrush) s_.brush = o;
        if (o.kind == Object::kFont) s_.font = o;
        break;
      }
      case kMetaDeleteObject: {
        const size_t slot = get16(r.params);
        if (slot < table_.size()) table_[slot].kind = Object::kFree;
        break;
      }
      case kMetaRectangle:
        rectangle(r.arg(3), r.arg(2), r.arg(1), r.arg(0));
        break;
      case kMetaTextOut: {
        const int count = r.arg(0);
        const uint32_t after = 1 + (static_cast<uint32_t>(count) + 1) / 2;
        text(r.arg(after + 1), r.arg(after),
             std::string_view(reinterpret_cast<const char*>(r.params + 2),
                              static_cast<size_t>(count)));
        break;
      }
      case kMetaExtTextOut: {
        const bool rect = (get16(r.params + 6) & 0x0006) != 0;
        text(r.arg(1), r.arg(0),
             std::string_view(reinterpret_cast<const char*>(r.params + (rect ? 16 : 8)),
                              static_cast<size_t>(r.arg(2))));
        break;
      }
      default:
        break;
    }
  }

  std::string finish() {
    if (paper_) paint(0, 0, xExt_, yExt_);  // a picture that drew nothing
    closeGroup();
    out_ += "</svg>\n";
    return std::move(out_);
  }

 private:
  static Object font(const MetaRecord& r) {
    Object o;
    o.kind = Object::kFont;
    FontRecord& f = o.font;
    f.height = r.arg(0);
    f.width = r.arg(1);
    f.escapement = r.arg(2);
    f.weight = r.arg(4);
    const uint8_t* b = r.params + 10;
    f.italic = b[0] != 0;
    f.underline = b[1] != 0;
    f.strikeout = b[2] != 0;
    f.clip = b[5];
    const size_t faceBytes = std::min<size_t>(LF_FACESIZE, static_cast<size_t>(r.words) * 2 - 18);
    const char* face = reinterpret_cast<const char*>(r.params + 18);
    f.face.assign(face, strnlen(face, faceBytes));
    return o;
  }

  void add(const Object& o) {
    for (Object& slot : table_) {
      if (slot.kind == Object::kFree) {
        slot = o;
        return;
      }
    }
    if (table_.size() < 0xFFFF) table_.push_back(o);
  }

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
    paint(0, 0, xExt_, yExt_);
  }

  void paint(double x0, double y0, double x1, double y1, uint32_t color = 0x00FFFFFF) {
    if (!(x1 > x0) || !(y1 > y0)) return;
    std::string group = "<g fill=\"";
    appendColor(group, color);
    group += "\">\n";
    openGroup(group);
    out_ += "<rect x=\"";
    appendNumber(out_, x0);
    out_ += "\" y=\"";
    appendNumber(out_, y0);
    out_ += "\" width=\"";
    appendNumber(out_, x1 - x0);
    out_ += "\" height=\"";
    appendNumber(out_, y1 - y0);
    out_ += "\"/>\n";
  }

  // The brush fills the area between the corners; a pen of another colour
  // draws its border inside, at least one unit wide, as on the devices.
  void rectangle(int left, int top, int right, int bottom) {
    const double x0 = std::min(mapX(left), mapX(right)), x1 = std::max(mapX(left), mapX(right));
    const double y0 = std::min(mapY(top), mapY(bottom)), y1 = std::max(mapY(top), mapY(bottom));
    if (!(x1 > x0) || !(y1 > y0)) return;
    const bool fill = s_.brush.style != BS_NULL;
    const bool border = s_.pen.style != PS_NULL && (!fill || s_.pen.color != s_.brush.color);
    if (fill || border) paper(x0, y0, x1, y1);
    if (fill) paint(x0, y0, x1, y1, s_.brush.color);
    if (!border) return;
    const double t = std::max(1.0, std::fabs(s_.pen.penWidth * sx()));
    const uint32_t c = s_.pen.color;
    if (x1 - x0 <= 2 * t || y1 - y0 <= 2 * t) {
      paint(x0, y0, x1, y1, c);
      return;
    }
    paint(x0, y0, x1, y0 + t, c);
    paint(x0, y1 - t, x1, y1, c);
    paint(x0, y0 + t, x0 + t, y1 - t, c);
    paint(x1 - t, y0 + t, x1, y1 - t, c);
  }

  // Clockwise quarter turns as displayed, by the platform's turn rule.
  int quarterTurns(const FontRecord& f) const {
    const int q = static_cast<int>(((std::lround(f.escapement / 900.0) % 4) + 4) % 4);
    if ((f.clip & CLIP_LH_ANGLES) == 0) return (4 - q) % 4;
    static constexpr int kRunX[4] = {1, 0, -1, 0};
    static constexpr int kRunY[4] = {0, -1, 0, 1};
    const int dx = sx() < 0 ? -kRunX[q] : kRunX[q];
    const int dy = sy() < 0 ? -kRunY[q] : kRunY[q];
    if (dx == 1) return 0;
    if (dy == 1) return 1;
    if (dx == -1) return 2;
    return 3;
  }

  void text(int x, int y, std::string_view bytes) {
    std::string content;
    appendEscaped(content, windows1252ToUtf8(bytes));
    if (content.empty()) return;
    const FontRecord& f = s_.font.font;
    const bool bold = f.weight >= 600;
    const FontMetrics& m = fontMetrics(f.face, bold, f.italic);
    const double ys = std::fabs(sy());
    double em = kDefaultCellHeight / (m.ascent + m.descent);
    if (f.height > 0) em = f.height * ys / (m.ascent + m.descent);
    if (f.height < 0) em = -f.height * ys;
    double xScale = 1;
    if (f.width != 0 && m.averageWidth > 0)
      xScale = std::abs(f.width) * std::fabs(sx()) / (m.averageWidth * em);

    const double px = mapX(x), py = mapY(y);
    paper(px, py, px, py);
    std::string group = "<g fill=\"";
    appendColor(group, s_.textColor);
    group += "\" font-family=\"";
    if (!f.face.empty()) {
      std::string family = "'";
      for (char c : windows1252ToUtf8(f.face)) {
        if (c == '\'' || c == '\\') family += '\\';
        family += c;
      }
      family += "', ";
      appendEscaped(group, family);
    }
    group += "sans-serif\" font-size=\"";
    appendNumber(group, em);
    group += '"';
    if (f.weight != FW_NORMAL && f.weight != 0) {
      group += " font-weight=\"";
      appendNumber(group, bold ? 700 : f.weight);
      group += '"';
    }
    if (f.italic) group += " font-style=\"italic\"";
    if (f.underline || f.strikeout) {
      group += " text-decoration=\"";
      group += f.underline && f.strikeout ? "underline line-through"
               : f.underline              ? "underline"
                                          : "line-through";
      group += '"';
    }
    const uint16_t align = s_.textAlign;
    if ((align & kTaCenter) == kTaCenter) {
      group += " text-anchor=\"middle\"";
    } else if ((align & kTaRight) != 0) {
      group += " text-anchor=\"end\"";
    }
    group += ">\n";
    openGroup(group);

    // The baseline below the reference point.
    double baseline = m.ascent * em;
    if ((align & kTaBaseline) == kTaBaseline) {
      baseline = 0;
    } else if ((align & kTaBottom) != 0) {
      baseline = -m.descent * em;
    }
    const int turns = quarterTurns(f);
    out_ += "<text";
    if (turns == 0 && xScale == 1) {
      out_ += " x=\"";
      appendNumber(out_, px);
      out_ += "\" y=\"";
      appendNumber(out_, py + baseline);
      out_ += '"';
    } else {
      out_ += " transform=\"translate(";
      appendNumber(out_, px);
      out_ += ' ';
      appendNumber(out_, py);
      out_ += ')';
      if (turns != 0) {
        out_ += " rotate(";
        appendNumber(out_, 90 * turns);
        out_ += ')';
      }
      if (xScale != 1) {
        out_ += " scale(";
        out_ += std::to_string(xScale).substr(0, 8);
        out_ += " 1)";
      }
      out_ += "\" y=\"";
      appendNumber(out_, baseline);
      out_ += '"';
    }
    out_ += '>';
    out_ += content;
    out_ += "</text>\n";
  }

  void openGroup(const std::string& group) {
    if (group == group_) return;
    closeGroup();
    out_ += group;
    group_ = group;
  }
  void closeGroup() {
    if (!group_.empty()) out_ += "</g>\n";
    group_.clear();
  }

  int32_t xExt_, yExt_;
  bool paper_;
  std::string out_;
  std::string group_;  // the open <g>'s start tag, "" when none is open
  State s_;
  std::vector<State> saved_;
  std::vector<Object> table_;
};

}  // namespace

int writeSvg(const uint8_t* b, size_t n, int32_t xExt, int32_t yExt, uint32_t flags, Sink& out) {
  SvgWriter svg(xExt, yExt, (flags & ZEP_RENDER_TRANSPARENT) == 0);
  if (!walkRecords(b, n, [&](const MetaRecord& r) { svg.play(r); })) return ZEP_RENDER_EMETAFILE;
  const std::string text = svg.finish();
  return out.write(text.data(), text.size()) ? ZEP_RENDER_OK : ZEP_RENDER_EWRITE;
}

}  // namespace zepgdi
