// EPS straight from the records: one rectfill per painted rectangle and
// one show per text record in the font the record names (its PostScript
// name, re-encoded as Windows-1252), or with ZEP_RENDER_SVG_OUTLINES the
// glyphs' outlines filled, which need no font in the reader.
//
// The page is the frame in points; user space is the frame's own 0.01 mm
// with y growing downward, so the records' numbers are written as they are.
// The document is gathered and written in one piece; it carries no date.
#include <cmath>
#include <string>

#include "render/numbers.h"
#include "render/picture.h"
#include "render/ps_path.h"
#include "render/render.h"

namespace zepgdi {
namespace {

constexpr double kPointsPerUnit = 72.0 / 2540.0;

// The glyph names of Windows-1252's bytes 0x80-0x9F; the rest is Latin-1.
constexpr const char* kCp1252Names[32] = {"Euro",
                                          ".notdef",
                                          "quotesinglbase",
                                          "florin",
                                          "quotedblbase",
                                          "ellipsis",
                                          "dagger",
                                          "daggerdbl",
                                          "circumflex",
                                          "perthousand",
                                          "Scaron",
                                          "guilsinglleft",
                                          "OE",
                                          ".notdef",
                                          "Zcaron",
                                          ".notdef",
                                          ".notdef",
                                          "quoteleft",
                                          "quoteright",
                                          "quotedblleft",
                                          "quotedblright",
                                          "bullet",
                                          "endash",
                                          "emdash",
                                          "tilde",
                                          "trademark",
                                          "scaron",
                                          "guilsinglright",
                                          "oe",
                                          ".notdef",
                                          "zcaron",
                                          "Ydieresis"};

// The prolog's procedures: short names keep a symbol small.
constexpr const char* kProlog =
    "/m {moveto} bind def /l {lineto} bind def /c {curveto} bind def\n"
    "/h {closepath} bind def /f {fill} bind def /r {rectfill} bind def\n"
    "/k {setrgbcolor} bind def\n"
    "% name font -> a copy of font, encoded as Windows-1252, defined as name\n"
    "/zepfont { findfont dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse }"
    " forall /Encoding ISOLatin1Encoding 256 array copy dup 128 [";

class EpsWriter final : public DocumentPainter {
 public:
  EpsWriter(int32_t xExt, int32_t yExt, bool outlines) : yExt_(yExt), outlines_(outlines) {
    out_.reserve(16384);
    const double w = xExt * kPointsPerUnit, h = yExt * kPointsPerUnit;
    out_ += "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: ZEPCBR32\n%%BoundingBox: 0 0 ";
    out_ += std::to_string(static_cast<long long>(std::ceil(w)));
    out_ += ' ';
    out_ += std::to_string(static_cast<long long>(std::ceil(h)));
    out_ += "\n%%HiResBoundingBox: 0 0 ";
    appendNumber(out_, w, 6);
    out_ += ' ';
    appendNumber(out_, h, 6);
    out_ +=
        "\n%%LanguageLevel: 2\n%%Pages: 1\n%%EndComments\n%%BeginProlog\n/zepdict 16 dict def\n"
        "zepdict begin\n";
    out_ += kProlog;
    for (const char* name : kCp1252Names) {
      out_ += " /";
      out_ += name;
    }
    out_ +=
        " ] putinterval def currentdict end definefont pop } bind def\nend\n%%EndProlog\n"
        "%%Page: 1 1\nsave zepdict begin\n";
    appendNumber(out_, kPointsPerUnit, 8);
    out_ += " dup neg scale 0 ";
    appendNumber(out_, -yExt_);
    out_ += " translate\n";
  }

  void rect(double x0, double y0, double x1, double y1, uint32_t color) override {
    colour(color);
    appendBox(out_, x0, y0, x1, y1);
    out_ += "r\n";
  }

  void text(const TextRun& run) override {
    colour(run.color);
    if (outlines_) {
      outline(run);
    } else {
      named(run);
    }
  }

  std::string finish() override {
    out_ += "end restore showpage\n%%Trailer\n%%EOF\n";
    return std::move(out_);
  }

 private:
  void colour(uint32_t colorref) {
    if (colorref == colour_) return;
    colour_ = colorref;
    appendRgb(out_, colorref);
    out_ += "k\n";
  }

  void outline(const TextRun& run) {
    PostScriptPath path(out_, 2);
    layOut(
        run, 0, [&](const Glyph& g, const GlyphMatrix& m) { tracePath(g, m, path); },
        [&](double x0, double y0, double x1, double y1) { rect(x0, y0, x1, y1, run.color); });
    out_ += "f\n";
  }

  void named(const TextRun& run) {
    const std::string& font = fontName(run);
    // The glyph space of the font at the run's size and turn, y flipped
    // back: the frame's y grows downward.
    const double wide = run.em * run.xScale;
    const GlyphMatrix m = compose(runFrame(run), GlyphMatrix{wide, 0, 0, -run.em, 0, 0});
    const double advance = advanceOf(*run.face, run.bytes) * wide;
    const double left = run.align == TextAlign::Centre  ? -advance / 2
                        : run.align == TextAlign::Right ? -advance
                                                        : 0;
    const GlyphMatrix frame = runFrame(run);
    const double baseline = run.baseline();
    // The font is set again only when it changes.
    std::string select = "/" + font + " findfont [";
    for (double v : {m.xx, m.yx, m.xy, m.yy}) {
      appendNumber(select, v, 4);
      select += ' ';
    }
    select += "0 0] makefont setfont\n";
    if (select != font_) {
      out_ += select;
      font_ = std::move(select);
    }
    appendNumber(out_, frame.mapX(left, baseline));
    out_ += ' ';
    appendNumber(out_, frame.mapY(left, baseline));
    out_ += " m (";
    for (char c : run.bytes) {
      const auto b = static_cast<unsigned char>(c);
      if (b == 0) continue;
      if (c == '(' || c == ')' || c == '\\') {
        out_ += '\\';
        out_ += c;
      } else if (b < 0x20 || b >= 0x7F) {
        out_ += '\\';
        out_ += static_cast<char>('0' + (b >> 6));
        out_ += static_cast<char>('0' + (b >> 3 & 7));
        out_ += static_cast<char>('0' + (b & 7));
      } else {
        out_ += c;
      }
    }
    out_ += ") show\n";
    layOut(
        run, 0, [](const Glyph&, const GlyphMatrix&) {},
        [&](double x0, double y0, double x1, double y1) { rect(x0, y0, x1, y1, run.color); });
  }

  // The font of the run's face, defined once in the document as
  // /Zep<PostScript name>.
  const std::string& fontName(const TextRun& run) {
    std::string ps = run.face->postScriptName();
    if (ps.empty()) ps = "Helvetica";
    for (const auto& known : fonts_)
      if (known.first == ps) return known.second;
    std::string name = "Zep" + ps;
    out_ += '/';
    out_ += name;
    out_ += " /";
    out_ += ps;
    out_ += " zepfont\n";
    fonts_.emplace_back(ps, std::move(name));
    return fonts_.back().second;
  }

  int32_t yExt_;
  bool outlines_;
  std::string out_;
  uint32_t colour_ = 0xFFFFFFFFu;  // none yet
  std::string font_;               // the last font set
  std::vector<std::pair<std::string, std::string>> fonts_;
};

}  // namespace

int writeEps(const uint8_t* b, size_t n, int32_t xExt, int32_t yExt, uint32_t flags, Sink& out) {
  EpsWriter eps(xExt, yExt, (flags & ZEP_RENDER_SVG_OUTLINES) != 0);
  return writeDocument(b, n, xExt, yExt, flags, eps, out);
}

}  // namespace zepgdi
