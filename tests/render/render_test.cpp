// The render calls: every format for a table of requests, each output
// well-formed and its geometry the metafile's; the PNG's colour type, its
// transparent white and its bands; the placeable header byte for byte;
// errors, determinism, sheets and threads.
//
// The reference is always the metafile itself: its rectangles (with the
// brush selected when each was recorded) and its text records, read by the
// tests' own reader, never by the code under test.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../support/picture.h"
#include "../support/records.h"
#include "../support/temp_dir.h"
#include "../tools/xml_check.h"
#include "zepgdi_render.h"

namespace zeptest {
namespace {

// A rectangle the metafile paints, in frame units (y down from the top),
// with its brush colour as 0xRRGGBB.
struct Painted {
  // Each pair is sorted by paintedRects, so x0 <= x1 and y0 <= y1. The far edges are exclusive: a
  // width is x1 - x0, with nothing added.
  int x0, y0, x1, y1;
  uint32_t rgb;
};

// A COLORREF keeps red in its low byte, so red and blue change places while green stays: 0x0000FF
// becomes 0xFF0000 and 0x00FFFF becomes 0xFFFF00.
uint32_t rgbOf(uint32_t colorref) {
  return (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}

// The rectangles in recording order.  The recording's window is (0, 0) with
// extent (FW, -FH), so a frame y is minus the logical y.
std::vector<Painted> paintedRects(const Wmf& wmf) {
  std::vector<Painted> out;
  // Mirrors the metafile's object table, because select and delete records name an object by slot
  // number alone. A slot has three states: {true, colour} for a brush, {false, 0} for a pen or
  // font, and {false, ~0u} for a slot that is free again.
  std::vector<std::pair<bool, uint32_t>> table;  // slot: is a brush, its colour
  // White, like the default brush of a device context, holds until the first brush is selected.
  uint32_t brush = 0xFFFFFF;
  for (const WmfRecord& r : wmf.records) {
    // Pens and fonts are entered too, though their colours do not matter here: they take up slots,
    // and leaving them out would shift the number of each brush created after them.
    if (r.function == kCreateBrush || r.function == kCreatePen || r.function == kCreateFont) {
      const bool isBrush = r.function == kCreateBrush;
      const std::pair<bool, uint32_t> entry{isBrush, isBrush ? r.dword(1) : 0};
      // A new object takes the lowest free slot, as playback does. With slots 0 to 2 in use and
      // slot 1 deleted, the next object becomes 1, not 3.
      auto free = std::find(table.begin(), table.end(), std::pair<bool, uint32_t>{false, ~0u});
      if (free != table.end()) {
        *free = entry;
      } else {
        table.push_back(entry);
      }
    } else if (r.function == kDeleteObject) {
      // The slot is marked, not erased, so that the later slots keep their numbers. A slot number
      // outside the table makes at() throw, which fails the test.
      table.at(r.words.at(0)) = {false, ~0u};
    } else if (r.function == kSelectObject) {
      const auto& e = table.at(r.words.at(0));
      // Selecting a pen or a font leaves the current brush as it was.
      if (e.first) brush = rgbOf(e.second);
    } else if (r.function == kRectangle) {
      // A rectangle record stores its arguments last first: bottom, right, top, left. The two y
      // values are negated to go from the upward logical axis to the downward frame axis, so a
      // logical -300 is frame 300.
      const int left = r.arg(3), top = -r.arg(2), right = r.arg(1), bottom = -r.arg(0);
      out.push_back({std::min(left, right), std::min(top, bottom), std::max(left, right),
                     std::max(top, bottom), brush});
    }
  }
  return out;
}

// The strings of the text records, in order.
std::vector<std::string> texts(const Wmf& wmf) {
  std::vector<std::string> out;
  // Words 0 to 3 of the record are y, x, the string's length in bytes and the options. The string
  // follows at word 4 as long as the record carries no clipping rectangle, which would come before
  // it.
  for (const WmfRecord& r : wmf.all(kExtTextOut)) out.push_back(r.bytes(4, r.words.at(2)));
  return out;
}

// One row of the request table. The three colours are COLORREFs, red in the low byte; back may
// also be kTransparent. The orientation counts quarter turns, which the SVG test expects as 90
// degrees each.
struct Request {
  const char* why;
  std::string message;
  uint32_t flags;
  int32_t orient;
  const char* caption;
  uint32_t bar, back, text;
};

// Starts from valid parameters and replaces just what the request varies. The caption is copied
// without its terminator, its length travelling separately, and nothing here checks that it fits
// achCaption, so captions in the table must stay short.
BARCODEPARAMS paramsOf(const Request& q) {
  BARCODEPARAMS p = validParams(q.message);
  p.lFlags = static_cast<int32_t>(q.flags);
  p.lOrient = q.orient;
  p.crBar = q.bar;
  p.crBack = q.back;
  p.crText = q.text;
  p.lCaptionLen = static_cast<int32_t>(std::strlen(q.caption));
  std::memcpy(p.achCaption, q.caption, std::strlen(q.caption));
  return p;
}

// Differs from each ordinary colour, whose top byte is zero. The tests compare a request's
// background with it to decide whether to set ZEP_RENDER_TRANSPARENT as well.
constexpr uint32_t kTransparent = 0xFFFFFFFF;

// Other tests pick rows 0, 2 and 7 by index for their text, their caption with a quarter turn, and
// their transparency, so a new row belongs at the end. The caption in row 2 contains &, < and >,
// which the SVG must escape to stay well-formed.
const Request kRequests[] = {
    {"text, upright", "A1234567890B", 0, 0, "", 0x000000, 0xFFFFFF, 0x000000},
    {"no text", "A1234567890B", CBF_NOTEXT, 0, "", 0x000000, 0xFFFFFF, 0x000000},
    {"caption above, a quarter turn", "A40156B", 0, 1, "Card & <Co>", 0x000000, 0xFFFFFF, 0},
    {"caption below, half a turn", "A40156B", CBF_CAPTIONBELOW, 2, "Below", 0, 0xFFFFFF, 0},
    {"three quarter turns, text above", "A40156B", CBF_TEXTABOVE, 3, "", 0, 0xFFFFFF, 0},
    {"colours: blue bars on yellow, red text", "A40156B", 0, 0, "Red", 0xFF0000, 0x00FFFF,
     0x0000FF},
    {"transparent background", "A40156B", 0, 0, "", 0x000000, kTransparent, 0x000000},
    {"transparent, turned, bold italic underlined", "A40156B",
     CBF_BOLD | CBF_ITALIC | CBF_UNDERLINE | CBF_STRIKEOUT, 1, "Styled", 0x000000, kTransparent,
     0x000000},
    {"bearer box and quiet zones", "A40156B", CBF_BEARER | CBF_QUIETZONE, 0, "", 0, 0xFFFFFF, 0},
};

struct Rendered {
  int result = -1;
  std::vector<uint8_t> bytes;
  std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

// Copies the output into a vector and frees the library's buffer at once, so callers own nothing.
// After a failure the vector stays empty, and the free gets the null pointer, which the calls
// accept.
Rendered render(HMETAFILE hmf, const ZepRenderOptions& o) {
  Rendered r;
  void* bytes = nullptr;
  size_t size = 0;
  r.result = ZepRenderMetaFile(hmf, &o, &bytes, &size);
  if (bytes != nullptr) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    r.bytes.assign(b, b + size);
  }
  ZepRenderFree(bytes);
  return r;
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The first content stream of a PDF, inflated when it is deflated.
std::string firstContent(const std::string& pdf) {
  const size_t contents = pdf.find("/Contents ");
  if (contents == std::string::npos) return "";
  const std::string object =
      pdf.substr(contents + 10, pdf.find(' ', contents + 10) - contents - 10);
  const size_t at = pdf.find("\n" + object + " 0 obj\n");
  const size_t length = pdf.find("/Length ", at), data = pdf.find("stream\n", at) + 7;
  if (at == std::string::npos || length == std::string::npos) return "";
  const size_t size = std::stoul(pdf.substr(length + 8));
  const std::string stream = pdf.substr(data, size);
  if (pdf.find("/FlateDecode", at) > length) return stream;
  std::string out(stream.size() * 64 + 4096, '\0');
  uLongf made = static_cast<uLongf>(out.size());
  if (uncompress(reinterpret_cast<Bytef*>(&out[0]), &made,
                 reinterpret_cast<const Bytef*>(stream.data()),
                 static_cast<uLong>(stream.size())) != Z_OK) {
    return "";
  }
  out.resize(made);
  return out;
}

// Takes the extents from the picture itself, so that one frame unit of the metafile is one unit of
// the output's frame. One resolution serves both axes; tests that do not depend on it leave it 0.
ZepRenderOptions optionsFor(int32_t format, const METAFILEPICT& picture, bool transparent,
                            int32_t dpi = 0) {
  ZepRenderOptions o{};
  o.format = format;
  o.dpiX = o.dpiY = dpi;
  o.xExt = picture.xExt;
  o.yExt = picture.yExt;
  o.flags = transparent ? ZEP_RENDER_TRANSPARENT : 0;
  return o;
}

// A picture drawn to a handle, kept for the test's lifetime.
class Handle {
 public:
  // The parameters come by value because lOutput is overwritten here: the tests need a metafile
  // handle whatever the caller asked for. The bytes and the parsed records are taken once, and
  // serve as the reference for each rendering. If drawing fails they stay empty, so tests check
  // ok() first.
  explicit Handle(BARCODEPARAMS p) {
    p.lOutput = CBO_HANDLE;
    code_ = ZEPCODABAR(&p, &picture_);
    if (code_ == CBE_OK) {
      bytes_ = metafileBytes(picture_.hMF);
      wmf_ = readWmf(bytes_);
    }
  }
  ~Handle() {
    // A handle exists only when the drawing succeeded.
    if (code_ == CBE_OK) DeleteMetaFile(picture_.hMF);
  }
  // Two copies would delete the same metafile twice.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return code_ == CBE_OK; }
  HMETAFILE hmf() const { return picture_.hMF; }
  const METAFILEPICT& picture() const { return picture_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  const Wmf& wmf() const { return wmf_; }

 private:
  int code_ = -1;
  METAFILEPICT picture_{};
  std::vector<uint8_t> bytes_;
  Wmf wmf_;
};

// ---- SVG --------------------------------------------------------------

struct SvgRect {
  // Parsed from decimal text. The coordinates are whole frame units, which a double holds exactly,
  // so the tests can compare them without a tolerance.
  double x, y, w, h;
  std::string fill;
};

// The buffer fits '#', six digits and the terminator, so the colour must stay within 0xFFFFFF.
std::string hex(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", rgb);
  return text;
}

// The <rect>s with the fill of their group, and the <text> elements.
void readSvg(const std::vector<XmlElement>& elements, std::vector<SvgRect>* rects,
             std::vector<XmlElement>* textElements) {
  // Elements come in document order as a flat list, so the fill is that of the last <g> opened;
  // the end of a group is not seen. A <g> without a fill resets it to empty, which equals no
  // colour from hex() and so fails the comparison.
  std::string fill;
  for (const XmlElement& e : elements) {
    if (e.name == "g") fill = e.attributes.count("fill") ? e.attributes.at("fill") : "";
    if (e.name == "rect")
      rects->push_back({std::stod(e.attributes.at("x")), std::stod(e.attributes.at("y")),
                        std::stod(e.attributes.at("width")), std::stod(e.attributes.at("height")),
                        fill});
    if (e.name == "text") textElements->push_back(e);
  }
}

// Matches the SVG's rectangles with the metafile's by index, which checks the painting order as
// well as position, size and colour: a later rectangle covers an earlier one, so the order is part
// of the picture.
TEST(RenderSvg, EveryRectangleAndTextOfTheMetafileIsAnElement) {
  for (const Request& q : kRequests) {
    SCOPED_TRACE(q.why);
    const Handle h(paramsOf(q));
    ASSERT_TRUE(h.ok());
    const bool transparent = q.back == kTransparent;
    const Rendered svg = render(h.hmf(), optionsFor(ZEP_RENDER_SVG, h.picture(), transparent));
    ASSERT_EQ(svg.result, ZEP_RENDER_OK);
    EXPECT_LE(svg.bytes.size(), 8192u) << "a symbol with its text in at most 8 KB";
    std::vector<XmlElement> elements;
    std::string error;
    ASSERT_TRUE(XmlChecker(svg.text()).check(&elements, &error)) << error << "\n" << svg.text();
    ASSERT_EQ(elements.at(0).name, "svg");
    const int fw = h.picture().xExt, fh = h.picture().yExt;
    EXPECT_EQ(elements[0].attributes["viewBox"],
              "0 0 " + std::to_string(fw) + " " + std::to_string(fh));
    // Frame units are hundredths of a millimetre, so 5000 units must read as 50. stod stops at the
    // first character that is not part of the number, which is why the unit has its own check
    // below.
    EXPECT_DOUBLE_EQ(std::stod(elements[0].attributes["width"]), fw / 100.0) << "millimetres";
    EXPECT_EQ(elements[0].attributes["width"].substr(elements[0].attributes["width"].size() - 2),
              "mm");

    std::vector<SvgRect> rects;
    std::vector<XmlElement> textElements;
    readSvg(elements, &rects, &textElements);
    const std::vector<Painted> painted = paintedRects(h.wmf());
    // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(rects.size(), painted.size()) << svg.text();
    for (size_t i = 0; i < painted.size(); ++i) {
      SCOPED_TRACE("rectangle " + std::to_string(i));
      EXPECT_EQ(rects[i].x, painted[i].x0);
      EXPECT_EQ(rects[i].y, painted[i].y0);
      EXPECT_EQ(rects[i].w, painted[i].x1 - painted[i].x0);
      EXPECT_EQ(rects[i].h, painted[i].y1 - painted[i].y0);
      EXPECT_EQ(rects[i].fill, hex(painted[i].rgb));
    }
    if (transparent) {
      // With a transparent background no rectangle may cover the whole frame, or whatever lies
      // behind the picture would be hidden.
      for (const SvgRect& r : rects) EXPECT_FALSE(r.x == 0 && r.y == 0 && r.w == fw && r.h == fh);
    }

    const std::vector<std::string> recorded = texts(h.wmf());
    // One <text> for each text record: strings are neither merged nor split on the way.
    ASSERT_EQ(textElements.size(), recorded.size());
    for (const XmlElement& t : textElements) {
      const bool turned = t.attributes.count("transform") != 0;
      EXPECT_EQ(turned, q.orient != 0) << "turned text carries its turn";
      if (turned) {
        // The search text ends after the angle, so the centre of the turn may follow it. An
        // orientation of 3 looks for "rotate(270".
        EXPECT_NE(t.attributes.at("transform").find("rotate(" + std::to_string(90 * q.orient)),
                  std::string::npos)
            << t.attributes.at("transform");
      }
    }
  }
}

TEST(RenderSvg, TextCarriesTheFontOfTheRecords) {
  // Black bars on white with a text colour of 0x0000FF, red as a COLORREF. Since no bar is red,
  // "#ff0000" in the output can come only from the text.
  const Request q = {"styled", "A40156B", CBF_BOLD | CBF_ITALIC | CBF_UNDERLINE | CBF_STRIKEOUT,
                     0,        "Cap",     0,
                     0xFFFFFF, 0x0000FF};
  const Handle h(paramsOf(q));
  const Rendered svg = render(h.hmf(), optionsFor(ZEP_RENDER_SVG, h.picture(), false));
  ASSERT_EQ(svg.result, ZEP_RENDER_OK);
  const std::string s = svg.text();
  EXPECT_NE(s.find("font-family=\"'Arial', sans-serif\""), std::string::npos) << s;
  EXPECT_NE(s.find("font-weight=\"700\""), std::string::npos);
  EXPECT_NE(s.find("font-style=\"italic\""), std::string::npos);
  EXPECT_NE(s.find("text-decoration=\"underline line-through\""), std::string::npos);
  // Attribute order counts here: the fill directly before font-family ties the colour to a text
  // element, not to a group of rectangles.
  EXPECT_NE(s.find("fill=\"#ff0000\" font-family"), std::string::npos) << "the text colour";
  EXPECT_NE(s.find("text-anchor=\"middle\""), std::string::npos) << "centred slots";
  // The interpretation line centred, one element a character; the caption
  // from the left edge of the bar area in one piece.
  EXPECT_NE(s.find(">A</text>"), std::string::npos);
  EXPECT_NE(s.find(">Cap</text>"), std::string::npos);
}

TEST(RenderSvg, OutlinesNeedNoFont) {
  // This request has text, so the absence of <text> below means that the text was drawn another
  // way, not that there was none.
  const Handle h(paramsOf(kRequests[0]));
  ZepRenderOptions o = optionsFor(ZEP_RENDER_SVG, h.picture(), false);
  o.flags |= ZEP_RENDER_SVG_OUTLINES;
  const Rendered svg = render(h.hmf(), o);
  ASSERT_EQ(svg.result, ZEP_RENDER_OK);
  std::vector<XmlElement> elements;
  std::string error;
  ASSERT_TRUE(XmlChecker(svg.text()).check(&elements, &error)) << error;
  EXPECT_EQ(svg.text().find("<text"), std::string::npos);
  EXPECT_NE(svg.text().find("<path"), std::string::npos) << "glyphs as paths";
  // cairo counts its surfaces across the process; a second rendering in the
  // same process still gives the same bytes.
  EXPECT_EQ(render(h.hmf(), o).bytes, svg.bytes);
}

// ---- PNG --------------------------------------------------------------

struct PngFile {
  // -1 is no PNG colour type, so a file without an IHDR chunk cannot pass the colour checks.
  int width = 0, height = 0, depth = 0, colorType = -1;
  uint32_t ppmX = 0, ppmY = 0;
  std::vector<uint8_t> palette, alpha;  // PLTE, tRNS
  std::vector<uint32_t> rgba;           // 0xRRGGBBAA, decoded by libpng
};

uint32_t be32(const uint8_t* p) {
  // The first byte is widened before its shift, since 0x80 or more moved up by 24 would overflow
  // an int. The other three fit.
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Reads the file twice. The chunk walk collects what the file declares, such as depth, colour type
// and palette; libpng then decodes the pixels to RGBA, a form in which those choices no longer
// show.
PngFile readPng(const std::vector<uint8_t>& b) {
  PngFile f;
  // Chunks start after the 8 signature bytes. Each has 4 bytes of length, 4 of type, its data and
  // 4 of CRC, hence 12 + n: the 13 data bytes of IHDR put the next chunk at 8 + 25 = 33.
  for (size_t at = 8; at + 12 <= b.size();) {
    const uint32_t n = be32(&b[at]);
    const std::string type(reinterpret_cast<const char*>(&b[at + 4]), 4);
    const uint8_t* d = &b[at + 8];
    if (type == "IHDR") {
      f.width = static_cast<int>(be32(d));
      f.height = static_cast<int>(be32(d + 4));
      f.depth = d[8];
      f.colorType = d[9];
    }
    if (type == "pHYs") {
      f.ppmX = be32(d);
      f.ppmY = be32(d + 4);
    }
    if (type == "PLTE") f.palette.assign(d, d + n);
    if (type == "tRNS") f.alpha.assign(d, d + n);
    at += 12 + n;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // If libpng rejects the file, rgba stays empty and the caller's check of the pixel count fails.
  if (png_image_begin_read_from_memory(&image, b.data(), b.size())) {
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
      for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        f.rgba.push_back(static_cast<uint32_t>(pixels[i]) << 24 | pixels[i + 1] << 16 |
                         pixels[i + 2] << 8 | pixels[i + 3]);
    }
  }
  png_image_free(&image);
  return f;
}

// There are 2540 hundredths of a millimetre in an inch: 5000 units at 600 dpi give 1181.1, so 1181
// pixels, and never fewer than one. The product is formed in int, so at 12000 dpi an extent has to
// stay below about 178,000 units.
int pixelsOf(int hundredthsMm, int dpi) {
  return std::max(1, static_cast<int>(std::lround(hundredthsMm * dpi / 2540.0)));
}

// The pixel rule: a pixel is painted when its centre lies inside.
int pixelEdge(int frameUnits, double scale) {
  // Pixel p has its centre at p + 0.5, so the first one at or past an edge is ceil(edge - 0.5). An
  // edge at 23.62 gives 24, as centre 23.5 lies before it. Used for both edges, with the right one
  // exclusive, it gives touching rectangles neither a shared pixel nor a gap.
  return static_cast<int>(std::ceil(frameUnits * scale - 0.5));
}

TEST(RenderPng, BarsLandOnTheRecordedEdgesAndTheColoursAreTheFewest) {
  for (const Request& q : kRequests) {
    SCOPED_TRACE(q.why);
    const Handle h(paramsOf(q));
    ASSERT_TRUE(h.ok());
    const bool transparent = q.back == kTransparent;
    const Rendered png = render(h.hmf(), optionsFor(ZEP_RENDER_PNG, h.picture(), transparent, 600));
    ASSERT_EQ(png.result, ZEP_RENDER_OK);
    const PngFile f = readPng(png.bytes);
    const int fw = h.picture().xExt, fh = h.picture().yExt;
    ASSERT_EQ(f.width, pixelsOf(fw, 600));
    ASSERT_EQ(f.height, pixelsOf(fh, 600));
    ASSERT_EQ(f.rgba.size(), static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
    // 600 / 0.0254 is 23622.05, and pHYs stores whole numbers.
    EXPECT_EQ(f.ppmX, 23622u) << "600 dpi in pixels per metre";
    EXPECT_EQ(f.ppmY, 23622u);

    // The colours the picture can show: its brushes, its text colour when
    // it has text, and transparent white where nothing is painted.
    const bool hasText = !texts(h.wmf()).empty();
    // The text colour counts only when there is text to show it. Two colours in one bit also leave
    // no room for grey shades, so the edges must be sharp.
    const bool blackOnWhite = q.bar == 0 && q.back == 0xFFFFFF && (!hasText || q.text == 0);
    if (blackOnWhite) {
      EXPECT_EQ(f.colorType, PNG_COLOR_TYPE_GRAY);
      EXPECT_EQ(f.depth, 1) << "two colours, one bit";
    } else if (transparent && q.bar == 0 && q.text == 0) {
      EXPECT_EQ(f.colorType, PNG_COLOR_TYPE_PALETTE);
      EXPECT_EQ(f.depth, 1);
      // A tRNS chunk may be shorter than the palette, the remaining entries being opaque. With a
      // single alpha value, the transparent colour has to be palette entry 0, which the next
      // checks confirm.
      ASSERT_EQ(f.alpha.size(), 1u);
      EXPECT_EQ(f.alpha[0], 0);
      EXPECT_EQ(std::vector<uint8_t>(f.palette.begin(), f.palette.begin() + 3),
                (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}))
          << "transparent white, for readers that ignore alpha";
    } else {
      EXPECT_EQ(f.colorType, PNG_COLOR_TYPE_PALETTE);
      EXPECT_EQ(f.depth, 2) << "three colours";
    }

    // At every painted rectangle's centre row, the pixels just inside each
    // vertical edge have its colour (the last rectangle painted there wins).
    const double sx = static_cast<double>(f.width) / fw, sy = static_cast<double>(f.height) / fh;
    const std::vector<Painted> painted = paintedRects(h.wmf());
    // Predicts a pixel from the recorded rectangles. The loop runs on after a hit, since a later
    // rectangle paints over an earlier one; an untouched pixel keeps the background, transparent
    // or opaque white.
    auto colourAt = [&](int px, int py) -> uint32_t {
      uint32_t c = transparent ? 0xFFFFFF00u : 0xFFFFFFFFu;
      for (const Painted& p : painted)
        if (pixelEdge(p.x0, sx) <= px && px < pixelEdge(p.x1, sx) && pixelEdge(p.y0, sy) <= py &&
            py < pixelEdge(p.y1, sy))
          c = p.rgb << 8 | 0xFF;
      return c;
    };
    int checked = 0;
    for (size_t i = 0; i < painted.size(); ++i) {
      const Painted& p = painted[i];
      const int row = (pixelEdge(p.y0, sy) + pixelEdge(p.y1, sy)) / 2;
      // Four probes for each rectangle: its first and last column, and the neighbours just
      // outside. A bar one pixel too wide or too narrow on either side changes at least one of
      // them.
      for (int px : {pixelEdge(p.x0, sx), pixelEdge(p.x1, sx) - 1, pixelEdge(p.x0, sx) - 1,
                     pixelEdge(p.x1, sx)}) {
        // A rectangle that touches the border of the picture has no neighbour on that side.
        if (px < 0 || px >= f.width || row < 0 || row >= f.height) continue;
        // Text may cover a pixel: only rows away from it are compared.
        const uint32_t want = colourAt(px, row);
        const uint32_t got = f.rgba[static_cast<size_t>(row) * f.width + px];
        // The colour stored under a fully transparent pixel is not visible, so it is replaced by
        // white before the comparison.
        const uint32_t gotShown = (got & 0xFF) == 0 ? 0xFFFFFF00u : got;
        EXPECT_EQ(gotShown, want) << "rectangle " << i << " pixel " << px << "," << row;
        ++checked;
      }
    }
    // Guards against a loop that compares next to nothing. At four probes a rectangle, it takes
    // more than ten rectangles to get past 40.
    EXPECT_GT(checked, 40);
  }
}

// A picture far larger than memory would hold as one image: the PNG is
// streamed through a writer that keeps only counts and the inflater, and
// its rows are all there, every one as long as the header says.
TEST(RenderPng, AVeryLargePictureIsStreamedWhole) {
  // Text is left out so that the picture has just black and white, which the size sum at the end
  // relies on: one bit a pixel.
  BARCODEPARAMS p = validParams("A40156B");
  p.lFlags = CBF_NOTEXT;
  p.lHeight = 3200;
  const Handle h(p);
  ASSERT_TRUE(h.ok());
  ZepRenderOptions o = optionsFor(ZEP_RENDER_PNG, h.picture(), false, 12000);

  struct Reader {
    // A write may end in the middle of a chunk, so the unfinished tail waits here for the next
    // call.
    std::vector<uint8_t> pending;  // the part of a chunk not yet complete
    bool signature = false, ended = false;
    uint32_t width = 0, height = 0;
    int depth = 0, colorType = -1;
    uint64_t inflated = 0, chunks = 0, largestWrite = 0;
    z_stream z{};
    // Must stay declared after z: members are initialised in order of declaration, and a z set up
    // later would wipe out what inflateInit stored.
    bool zOk = inflateInit(&z) == Z_OK;
    uint8_t out[1 << 16];

    // The IDAT chunks together carry one zlib stream, so z keeps its state from one chunk to the
    // next. The inflated bytes are counted and then overwritten, which keeps memory use flat
    // whatever the picture's size.
    void idat(const uint8_t* d, size_t n) {
      z.next_in = const_cast<uint8_t*>(d);
      z.avail_in = static_cast<uInt>(n);
      while (z.avail_in != 0 && zOk) {
        z.next_out = out;
        z.avail_out = sizeof out;
        const int status = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR means that no progress was possible with the buffers given, not that the
        // data is damaged.
        zOk = status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR;
        inflated += sizeof out - z.avail_out;
        // Past the end of the stream inflate takes no more input, so without this stray bytes
        // after it would keep the loop running forever.
        if (status == Z_STREAM_END) break;
      }
    }
    // Appends the new bytes, handles each chunk that is now complete, and drops what was used.
    // What stays behind is at most one unfinished chunk.
    void take(const uint8_t* d, size_t n) {
      largestWrite = std::max<uint64_t>(largestWrite, n);
      pending.insert(pending.end(), d, d + n);
      size_t at = 0;
      if (!signature && pending.size() >= 8) {
        // If the signature is wrong the flag stays false, no chunk is ever read, and the check of
        // ended fails.
        signature = std::memcmp(pending.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
        at = 8;
      }
      while (signature && pending.size() - at >= 12) {
        const uint32_t length = be32(&pending[at]);
        // The length is widened before the sum, as 12 added to a 32-bit length near the maximum
        // would wrap round to a small number.
        if (pending.size() - at < 12 + static_cast<size_t>(length)) break;
        const std::string type(reinterpret_cast<const char*>(&pending[at + 4]), 4);
        const uint8_t* data = &pending[at + 8];
        // A chunk's CRC covers its type and its data, but not its length, so the sum starts at the
        // type and carries on through the data.
        const uLong crc = crc32(crc32(0, &pending[at + 4], 4), data, length);
        EXPECT_EQ(crc, be32(data + length)) << type;
        if (type == "IHDR") {
          width = be32(data);
          height = be32(data + 4);
          depth = data[8];
          colorType = data[9];
        }
        if (type == "IDAT") idat(data, length);
        if (type == "IEND") ended = true;
        ++chunks;
        at += 12 + length;
      }
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // The context pointer brings the Reader back into this plain function. Returning 1 lets the
    // rendering go on; returning 0 would end it with ZEP_RENDER_EWRITE.
    static int write(void* self, const void* d, size_t n) {
      static_cast<Reader*>(self)->take(static_cast<const uint8_t*>(d), n);
      return 1;
    }
  };
  // On the heap, because each Reader contains a 64 KB buffer.
  auto reader = std::make_unique<Reader>();
  ASSERT_EQ(ZepRenderMetaFileToWriter(h.hmf(), &o, Reader::write, reader.get()), ZEP_RENDER_OK);
  inflateEnd(&reader->z);
  EXPECT_TRUE(reader->ended);
  EXPECT_EQ(reader->width, static_cast<uint32_t>(pixelsOf(h.picture().xExt, 12000)));
  EXPECT_EQ(reader->height, static_cast<uint32_t>(pixelsOf(h.picture().yExt, 12000)));
  // Widened first, because the product of two 32-bit sides can exceed 32 bits. At four bytes a
  // pixel, this many would need more than 400 MB.
  EXPECT_GT(static_cast<uint64_t>(reader->width) * reader->height, 100'000'000u);
  EXPECT_EQ(reader->depth, 1);
  EXPECT_EQ(reader->colorType, PNG_COLOR_TYPE_GRAY);
  // One filter byte and width bits a row.
  EXPECT_EQ(reader->inflated,
            static_cast<uint64_t>(reader->height) * (1 + (reader->width + 7) / 8));
  EXPECT_LT(reader->largestWrite, 1u << 20) << "the bytes come as they are made";
}

// ---- Text size, in every reader ------------------------------------------

// A host's metafile of kTextFrame units a side, one unit a pixel at 2540
// dpi, with "HH" at (100, 100) from the top left in a font of lfHeight.
constexpr int kTextFrame = 1000;

std::vector<uint8_t> capitalsIn(LONG lfHeight) {
  HDC dc = CreateMetaFileA(nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, kTextFrame, kTextFrame, nullptr);
  LOGFONTA f{};
  f.lfHeight = lfHeight;
  std::strcpy(f.lfFaceName, "Arial");
  const HFONT font = CreateFontIndirectA(&f);
  const HGDIOBJ old = SelectObject(dc, font);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  TextOutA(dc, 100, 100, "HH", 2);
  SelectObject(dc, old);
  DeleteObject(font);
  HMETAFILE mf = CloseMetaFile(dc);
  std::vector<uint8_t> bytes = metafileBytes(mf);
  DeleteMetaFile(mf);
  return bytes;
}

// The rows of a picture of kTextFrame x kTextFrame 0xRRGGBB pixels that
// hold ink (anything not white): first and last, or -1, -1.
template <typename Pixel>
std::pair<int, int> inkedRows(Pixel rgbAt) {
  int first = -1, last = -1;
  for (int y = 0; y < kTextFrame; ++y) {
    for (int x = 0; x < kTextFrame; ++x) {
      if (rgbAt(x, y) == 0xFFFFFF) continue;
      if (first < 0) first = y;
      last = y;
      break;
    }
  }
  return {first, last};
}

// The capitals' rows as the PNG writer paints them (the records read
// without a device) and as the player draws them on a raster device.
std::pair<int, int> pngRows(const std::vector<uint8_t>& wmf) {
  ZepRenderOptions o{};
  o.format = ZEP_RENDER_PNG;
  o.dpiX = o.dpiY = 2540;
  o.xExt = o.yExt = kTextFrame;
  void* bytes = nullptr;
  size_t size = 0;
  if (ZepRenderMetaFileBits(wmf.data(), wmf.size(), &o, &bytes, &size) != ZEP_RENDER_OK) {
    return {-2, -2};
  }
  const PngFile png = readPng({static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size});
  ZepRenderFree(bytes);
  if (png.width != kTextFrame || png.rgba.size() != 1u * kTextFrame * kTextFrame) return {-3, -3};
  return inkedRows([&](int x, int y) { return png.rgba[y * kTextFrame + x] >> 8; });
}

std::pair<int, int> deviceRows(const std::vector<uint8_t>& wmf) {
  HDC dc = ZepCreateRasterDC(kTextFrame, kTextFrame, kTextFrame, kTextFrame, 0xFFFFFFFF);
  HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(wmf.size()), wmf.data());
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportExtEx(dc, kTextFrame, kTextFrame, nullptr);
  const bool played = PlayMetaFile(dc, mf);
  DeleteMetaFile(mf);
  int stride = 0;
  const DWORD* p = ZepGetRasterPixels(dc, nullptr, nullptr, &stride);
  const std::pair<int, int> rows =
      played ? inkedRows([&](int x, int y) { return p[y * (stride / 4) + x] & 0xFFFFFF; })
             : std::pair<int, int>{-2, -2};
  DeleteDC(dc);
  return rows;
}

// The font-size of the SVG's text: the em, in frame units.
double svgEm(const std::vector<uint8_t>& wmf) {
  ZepRenderOptions o{};
  o.format = ZEP_RENDER_SVG;
  o.xExt = o.yExt = kTextFrame;
  void* bytes = nullptr;
  size_t size = 0;
  if (ZepRenderMetaFileBits(wmf.data(), wmf.size(), &o, &bytes, &size) != ZEP_RENDER_OK) return -1;
  const std::string svg(static_cast<char*>(bytes), size);
  ZepRenderFree(bytes);
  const size_t at = svg.find("font-size=\"");
  return at == std::string::npos ? -1 : std::stod(svg.substr(at + 11));
}

// One reading of a font's height, GDI's: a positive height is the
// character cell's, a negative one the character's, the em (the cell less
// its internal leading).  The PNG writer and the devices (which play the
// sheets and draw into contexts) read it alike, so a caption has one size
// whatever the format; once the devices took a negative height for 1.15
// ems of cell and drew it 3 % larger than every other format (Arial's cell
// is 1.117 ems: 20 pixels on an em of 700).
TEST(RenderText, EveryReaderTakesTheFontHeightAsGdiDoes) {
  const struct {
    const char* why;
    LONG lfHeight;
  } rows[] = {
      {"a cell height", 700},
      {"a negative height is the em", -700},
      {"a small em", -60},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const std::vector<uint8_t> wmf = capitalsIn(row.lfHeight);
    const std::pair<int, int> png = pngRows(wmf), device = deviceRows(wmf);
    ASSERT_GE(png.first, 100) << "the capitals drawn below their top";
    ASSERT_GE(device.first, 100);
    EXPECT_NEAR(png.first, device.first, 1) << "the capitals' top";
    EXPECT_NEAR(png.second, device.second, 1) << "the capitals' baseline";
    if (row.lfHeight < 0) {
      EXPECT_NEAR(svgEm(wmf), -row.lfHeight, 0.01) << "the em";
    }
  }
}

// ---- PDF, EPS, WMF -----------------------------------------------------

// A PDF keeps glyph forms of at most 16 faces: the glyphs of a further
// face are drawn as paths, so that a picture or sheet of many faces holds a
// bounded count of faces and forms (each form keeps its face open).
TEST(RenderVector, PdfFormsOfAtMostSixteenFaces) {
  HDC dc = CreateMetaFileA(nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, 4000, 4000, nullptr);
  for (int i = 0; i < 20; ++i) {
    LOGFONTA f{};
    f.lfHeight = 150;
    std::snprintf(f.lfFaceName, LF_FACESIZE, "Face %d", i);
    const HFONT font = CreateFontIndirectA(&f);
    const HGDIOBJ old = SelectObject(dc, font);
    TextOutA(dc, 100, 100 + 190 * i, "Hi", 2);
    SelectObject(dc, old);
    DeleteObject(font);
  }
  HMETAFILE mf = CloseMetaFile(dc);
  ZepRenderOptions o{};
  o.format = ZEP_RENDER_PDF;
  const Rendered pdf = render(mf, o);
  DeleteMetaFile(mf);
  ASSERT_EQ(pdf.result, ZEP_RENDER_OK);
  EXPECT_EQ(occurrences(pdf.text(), "/Subtype /Form"), 16u * 2) << "H and i of sixteen faces";
  const std::string content = firstContent(pdf.text());
  EXPECT_EQ(occurrences(content, " Do Q"), 16u * 2);
  EXPECT_EQ(occurrences(content, "h\nf\n"), 4u * 2) << "the other faces' glyphs as paths";
}

TEST(RenderVector, PdfAndEpsAreCompleteSizedAndRepeatable) {
  const Handle h(paramsOf(kRequests[2]));
  ASSERT_TRUE(h.ok());
  const double w = h.picture().xExt * 72.0 / 2540, hh = h.picture().yExt * 72.0 / 2540;
  unsetenv("SOURCE_DATE_EPOCH");
  const Rendered pdf = render(h.hmf(), optionsFor(ZEP_RENDER_PDF, h.picture(), false));
  ASSERT_EQ(pdf.result, ZEP_RENDER_OK);
  const std::string s = pdf.text();
  EXPECT_EQ(s.rfind("%PDF-", 0), 0u);
  EXPECT_NE(s.find("%%EOF", s.size() - 8), std::string::npos);
  EXPECT_EQ(s.find("/CreationDate"), std::string::npos) << "no varying date";
  char box[64];
  std::snprintf(box, sizeof box, "/MediaBox [ 0 0 %f %f ]", w, hh);
  EXPECT_NE(s.find(box), std::string::npos) << box;
  EXPECT_EQ(render(h.hmf(), optionsFor(ZEP_RENDER_PDF, h.picture(), false)).bytes, pdf.bytes);

  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // 2023-11-14 22:13:20 UTC
  const std::string dated = render(h.hmf(), optionsFor(ZEP_RENDER_PDF, h.picture(), false)).text();
  EXPECT_EQ(ZepRenderSourceDateIgnored(), 0);
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_NE(dated.find("/CreationDate (D:20231114221320Z)"), std::string::npos) << dated;
  EXPECT_EQ(ZepRenderSourceDateIgnored(), 0) << "unset";
  // Dates a PDF cannot hold are ignored, and said to be: the year
  // 21478347123123 was once written.
  for (const char* epoch : {"67767976233532799", "253402300800", "-1", "17e8", ""}) {
    SCOPED_TRACE(epoch);
    setenv("SOURCE_DATE_EPOCH", epoch, 1);
    EXPECT_EQ(ZepRenderSourceDateIgnored(), 1);
    EXPECT_EQ(render(h.hmf(), optionsFor(ZEP_RENDER_PDF, h.picture(), false)).bytes, pdf.bytes);
    unsetenv("SOURCE_DATE_EPOCH");
  }

  const Rendered eps = render(h.hmf(), optionsFor(ZEP_RENDER_EPS, h.picture(), false));
  ASSERT_EQ(eps.result, ZEP_RENDER_OK);
  const std::string e = eps.text();
  EXPECT_EQ(e.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
  EXPECT_EQ(e.find("%%CreationDate"), std::string::npos);
  EXPECT_NE(e.find("%%EOF"), std::string::npos);
  std::snprintf(box, sizeof box, "%%%%BoundingBox: 0 0 %d %d", static_cast<int>(std::ceil(w)),
                static_cast<int>(std::ceil(hh)));
  EXPECT_NE(e.find(box), std::string::npos) << box;
  EXPECT_EQ(render(h.hmf(), optionsFor(ZEP_RENDER_EPS, h.picture(), false)).bytes, eps.bytes);
}

TEST(RenderWmf, ThePlaceableHeaderThenTheRecordsUnchanged) {
  const Handle h(validParams("A12B"));
  ASSERT_TRUE(h.ok());
  // The frame given as 5000 x 1500: the header of that example, by hand.
  ZepRenderOptions o{};
  o.format = ZEP_RENDER_WMF;
  // Not the picture's own extents: the header must follow the options, while the records behind it
  // stay as they were drawn.
  o.xExt = 5000;
  o.yExt = 1500;
  const Rendered wmf = render(h.hmf(), o);
  ASSERT_EQ(wmf.result, ZEP_RENDER_OK);
  const std::vector<uint8_t> header = {0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x00, 0x00,
                                       0x00, 0x00, 0x88, 0x13, 0xDC, 0x05, 0xEC, 0x09,
                                       0x00, 0x00, 0x00, 0x00, 0xA9, 0x48};
  ASSERT_EQ(wmf.bytes.size(), 22 + h.bytes().size());
  EXPECT_EQ(std::vector<uint8_t>(wmf.bytes.begin(), wmf.bytes.begin() + 22), header);
  EXPECT_EQ(std::vector<uint8_t>(wmf.bytes.begin() + 22, wmf.bytes.end()), h.bytes());

  // Equal extents cancel in the checksum; plain leaves the header out.
  o.xExt = o.yExt = 1234;
  const Rendered square = render(h.hmf(), o);
  // The checksum is the last word of the 22-byte header, low byte first. Any pair of equal extents
  // gives this same value; 1234 is just one of them.
  EXPECT_EQ(square.bytes.at(20) | square.bytes.at(21) << 8, 0x5EFD);
  o.flags = ZEP_RENDER_WMF_PLAIN;
  EXPECT_EQ(render(h.hmf(), o).bytes, h.bytes());
}

// ---- EMF ----------------------------------------------------------------

// An enhanced metafile read by the test's own reader: records of type and
// size, each 32-bit aligned, the header first and EMR_EOF last.
struct EmfRecord {
  uint32_t type;
  std::vector<uint8_t> data;  // after type and size
  uint32_t u32(size_t at) const {
    return static_cast<uint32_t>(data.at(at)) | data.at(at + 1) << 8 | data.at(at + 2) << 16 |
           static_cast<uint32_t>(data.at(at + 3)) << 24;
  }
  int32_t i32(size_t at) const { return static_cast<int32_t>(u32(at)); }
};

bool readEmf(const std::vector<uint8_t>& b, std::vector<EmfRecord>* out, std::string* why) {
  for (size_t at = 0; at < b.size();) {
    if (b.size() - at < 8) return *why = "a record's type and size past the end", false;
    EmfRecord r;
    r.type = static_cast<uint32_t>(b[at]) | b[at + 1] << 8 | b[at + 2] << 16 |
             static_cast<uint32_t>(b[at + 3]) << 24;
    const uint32_t size = static_cast<uint32_t>(b[at + 4]) | b[at + 5] << 8 | b[at + 6] << 16 |
                          static_cast<uint32_t>(b[at + 7]) << 24;
    if (size < 8 || size % 4 != 0 || size > b.size() - at)
      return *why = "record " + std::to_string(out->size()) + " of size " + std::to_string(size),
             false;
    r.data.assign(b.begin() + static_cast<std::ptrdiff_t>(at + 8),
                  b.begin() + static_cast<std::ptrdiff_t>(at + size));
    out->push_back(r);
    at += size;
  }
  return true;
}

constexpr uint32_t kEmrHeader = 1, kEmrEof = 14, kEmrRectangle = 43, kEmrExtTextOutW = 84,
                   kEmrCreateBrush = 39, kEmrSelectObject = 37, kEmrFont = 82;

TEST(RenderEmf, RecordsWellFormedAndTheGeometryTheMetafiles) {
  for (const Request& q : kRequests) {
    SCOPED_TRACE(q.why);
    const Handle h(paramsOf(q));
    ASSERT_TRUE(h.ok());
    const Rendered emf = render(h.hmf(), optionsFor(ZEP_RENDER_EMF, h.picture(), false));
    ASSERT_EQ(emf.result, ZEP_RENDER_OK);
    std::vector<EmfRecord> records;
    std::string why;
    ASSERT_TRUE(readEmf(emf.bytes, &records, &why)) << why;
    ASSERT_GE(records.size(), 2u);
    const EmfRecord& head = records.front();
    ASSERT_EQ(head.type, kEmrHeader);
    EXPECT_EQ(head.u32(32), 0x464D4520u) << "the \" EMF\" signature";
    EXPECT_EQ(head.u32(36), 0x00010000u);
    EXPECT_EQ(head.u32(40), emf.bytes.size()) << "nBytes";
    EXPECT_EQ(head.u32(44), records.size()) << "nRecords";
    // The frame in 0.01 mm is the picture's.
    EXPECT_EQ(head.i32(16), 0);
    EXPECT_EQ(head.i32(20), 0);
    EXPECT_EQ(head.i32(24), h.picture().xExt);
    EXPECT_EQ(head.i32(28), h.picture().yExt);
    EXPECT_EQ(records.back().type, kEmrEof);

    // Every rectangle of the metafile, in order, in its brush's colour; the
    // texts in UTF-16 with an advance for each character.
    const std::vector<Painted> painted = paintedRects(h.wmf());
    std::map<uint32_t, uint32_t> brushes;  // handle -> COLORREF
    uint32_t brush = 0xFFFFFF;
    std::vector<Painted> drawn;
    std::vector<std::string> strings;
    size_t handles = 0;
    for (const EmfRecord& r : records) {
      if (r.type == kEmrCreateBrush) brushes[r.u32(0)] = r.u32(8);
      if (r.type == kEmrCreateBrush || r.type == kEmrFont || r.type == 38)
        handles = std::max<size_t>(handles, r.u32(0));
      if (r.type == kEmrSelectObject && brushes.count(r.u32(0))) brush = rgbOf(brushes[r.u32(0)]);
      if (r.type == kEmrRectangle) {
        // An inclusive box, as GDI records it: the edges one less.
        const int left = r.i32(0), top = r.i32(4), right = r.i32(8) + 1, bottom = r.i32(12) + 1;
        ASSERT_LT(left, right);
        ASSERT_LT(top, bottom);
        drawn.push_back({left, -bottom, right, -top, brush});
      }
      if (r.type == kEmrExtTextOutW) {
        const uint32_t chars = r.u32(36), offString = r.u32(40), offDx = r.u32(64);
        ASSERT_LE(offString - 8 + 2 * chars, r.data.size());
        ASSERT_LE(offDx - 8 + 4 * chars, r.data.size());
        std::string text;
        for (uint32_t i = 0; i < chars; ++i) {
          const uint32_t c = r.data[offString - 8 + 2 * i] | r.data[offString - 8 + 2 * i + 1] << 8;
          text += c < 0x80 ? static_cast<char>(c) : '?';
          EXPECT_GT(r.i32(offDx - 8 + 4 * i), 0) << "an advance for character " << i;
        }
        strings.push_back(text);
      }
    }
    EXPECT_EQ(head.u32(48) & 0xFFFF, handles + 1) << "nHandles: the objects and the metafile";
    ASSERT_EQ(drawn.size(), painted.size());
    for (size_t i = 0; i < painted.size(); ++i) {
      SCOPED_TRACE("rectangle " + std::to_string(i));
      EXPECT_EQ(drawn[i].x0, painted[i].x0);
      EXPECT_EQ(drawn[i].y0, painted[i].y0);
      EXPECT_EQ(drawn[i].x1, painted[i].x1);
      EXPECT_EQ(drawn[i].y1, painted[i].y1);
      EXPECT_EQ(drawn[i].rgb, painted[i].rgb);
    }
    std::vector<std::string> recorded;
    for (const std::string& t : texts(h.wmf())) {
      std::string shown;
      for (char c : t) shown += static_cast<unsigned char>(c) < 0x80 ? c : '?';
      recorded.push_back(shown);
    }
    EXPECT_EQ(strings, recorded);
  }
}

// ---- The calls' contract ------------------------------------------------

TEST(RenderCalls, BadRequestsAreRefusedWithTheirCode) {
  const Handle h(validParams("A12B"));
  ASSERT_TRUE(h.ok());
  const ZepRenderOptions good = optionsFor(ZEP_RENDER_SVG, h.picture(), false);
  std::vector<uint8_t> truncated = h.bytes();
  truncated.resize(truncated.size() - 6);  // the EOF record gone
  std::vector<uint8_t> overrun = h.bytes();
  // The file header takes 18 bytes, so this is the low half of the first record's size, which
  // counts 16-bit words. It now claims at least 0x7FFF words, far more than the file holds.
  overrun[18] = 0xFF;  // the first record runs past the end
  overrun[19] = 0x7F;
  struct Case {
    const char* why;
    int32_t format;
    uint32_t flags;
    int32_t dpi;
    const std::vector<uint8_t>* bits;  // nullptr: the handle
    int expected;
  } const cases[] = {
      {"an unknown format", 9, 0, 0, nullptr, ZEP_RENDER_EARGUMENT},
      {"an unknown flag", ZEP_RENDER_SVG, 0x80, 0, nullptr, ZEP_RENDER_EARGUMENT},
      {"a negative resolution", ZEP_RENDER_PNG, 0, -1, nullptr, ZEP_RENDER_EARGUMENT},
      {"more pixels than a side can have", ZEP_RENDER_PNG, 0, 100'000'000, nullptr,
       ZEP_RENDER_ETOOLARGE},
      {"no EOF record", ZEP_RENDER_SVG, 0, 0, &truncated, ZEP_RENDER_EMETAFILE},
      {"a record past the end, PNG", ZEP_RENDER_PNG, 0, 0, &overrun, ZEP_RENDER_EMETAFILE},
      {"a record past the end, PDF", ZEP_RENDER_PDF, 0, 0, &overrun, ZEP_RENDER_EMETAFILE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ZepRenderOptions o = good;
    o.format = c.format;
    o.flags = c.flags;
    o.dpiX = o.dpiY = c.dpi;
    // Deliberately not null and not zero, so that the checks below prove that a refused call
    // resets both outputs. The pointer is never followed.
    void* bytes = reinterpret_cast<void*>(1);
    size_t size = 99;
    const int result = c.bits == nullptr ? ZepRenderMetaFile(h.hmf(), &o, &bytes, &size)
                                         : ZepRenderMetaFileBits(c.bits->data(), c.bits->size(), &o,
                                                                 &bytes, &size);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(size, 0u);
  }
  void* bytes = nullptr;
  size_t size = 0;
  EXPECT_EQ(ZepRenderMetaFile(h.hmf(), nullptr, &bytes, &size), ZEP_RENDER_EARGUMENT);
  EXPECT_EQ(ZepRenderMetaFile(h.hmf(), &good, nullptr, &size), ZEP_RENDER_EARGUMENT);
  // A null handle counts as a bad metafile, not as a bad argument, unlike the null pointers above.
  EXPECT_EQ(ZepRenderMetaFile(0, &good, &bytes, &size), ZEP_RENDER_EMETAFILE);
  ZepRenderFree(nullptr);
}

TEST(RenderCalls, BitsHandleFileAndWriterGiveTheSameBytes) {
  const Handle h(paramsOf(kRequests[2]));
  ASSERT_TRUE(h.ok());
  TempDir dir;
  for (int32_t format : {ZEP_RENDER_SVG, ZEP_RENDER_PDF, ZEP_RENDER_EPS, ZEP_RENDER_PNG,
                         ZEP_RENDER_WMF, ZEP_RENDER_EMF}) {
    SCOPED_TRACE(format);
    const ZepRenderOptions o = optionsFor(format, h.picture(), false);
    const Rendered fromHandle = render(h.hmf(), o);
    ASSERT_EQ(fromHandle.result, ZEP_RENDER_OK);
    void* bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(ZepRenderMetaFileBits(h.bytes().data(), h.bytes().size(), &o, &bytes, &size),
              ZEP_RENDER_OK);
    EXPECT_EQ(
        std::vector<uint8_t>(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size),
        fromHandle.bytes);
    ZepRenderFree(bytes);
    const std::string path = dir.file("out");
    ASSERT_EQ(ZepRenderMetaFileToFile(h.hmf(), &o, path.c_str()), ZEP_RENDER_OK);
    EXPECT_EQ(readFile(path), fromHandle.bytes);
    ASSERT_EQ(ZepRenderMetaFileBitsToFile(h.bytes().data(), h.bytes().size(), &o, path.c_str()),
              ZEP_RENDER_OK);
    EXPECT_EQ(readFile(path), fromHandle.bytes);
  }
}

TEST(RenderCalls, AWriterOrFileThatRefusesEndsTheRendering) {
  const Handle h(validParams("A40156B"));
  ASSERT_TRUE(h.ok());
  TempDir dir;
  for (int32_t format : {ZEP_RENDER_SVG, ZEP_RENDER_PDF, ZEP_RENDER_EPS, ZEP_RENDER_PNG,
                         ZEP_RENDER_WMF, ZEP_RENDER_EMF}) {
    SCOPED_TRACE(format);
    const ZepRenderOptions o = optionsFor(format, h.picture(), false);
    int calls = 0;
    const auto refuse = [](void* count, const void*, size_t) {
      ++*static_cast<int*>(count);
      return 0;
    };
    EXPECT_EQ(ZepRenderMetaFileToWriter(h.hmf(), &o, refuse, &calls), ZEP_RENDER_EWRITE);
    EXPECT_GE(calls, 1);
    const std::string missing = dir.file("no-such-folder/out");
    EXPECT_EQ(ZepRenderMetaFileToFile(h.hmf(), &o, missing.c_str()), ZEP_RENDER_EWRITE);
  }
  // A malformed metafile leaves no file behind.
  const std::vector<uint8_t> junk(40, 0x55);
  ZepRenderOptions o = optionsFor(ZEP_RENDER_PNG, h.picture(), false);
  const std::string path = dir.file("junk.png");
  EXPECT_EQ(ZepRenderMetaFileBitsToFile(junk.data(), junk.size(), &o, path.c_str()),
            ZEP_RENDER_EMETAFILE);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Every format from many threads at once, each thread through every one in
// its own order, all on one handle: each rendering is the same bytes as one
// made alone.  Run under ThreadSanitizer too (scripts/test.sh).
TEST(RenderThreads, EveryFormatAtOnceGivesTheSameBytes) {
  const Handle h(paramsOf(kRequests[7]));
  ASSERT_TRUE(h.ok());
  struct Format {
    int32_t format;
    uint32_t flags;
  };
  const std::vector<Format> formats = {
      {ZEP_RENDER_SVG, 0},
      {ZEP_RENDER_SVG, ZEP_RENDER_SVG_OUTLINES},
      {ZEP_RENDER_PDF, 0},
      {ZEP_RENDER_EPS, 0},
      {ZEP_RENDER_EPS, ZEP_RENDER_SVG_OUTLINES},
      {ZEP_RENDER_PNG, 0},
      {ZEP_RENDER_WMF, 0},
      {ZEP_RENDER_ZPL, 0},
  };
  const auto options = [&](const Format& f) {
    ZepRenderOptions o = optionsFor(f.format, h.picture(), true, 300);
    o.flags |= f.flags;
    return o;
  };
  std::vector<std::vector<uint8_t>> expected;
  for (const Format& f : formats) {
    const Rendered r = render(h.hmf(), options(f));
    ASSERT_EQ(r.result, ZEP_RENDER_OK) << f.format;
    expected.push_back(r.bytes);
  }
  constexpr int kThreads = 12, kRounds = 6;
  std::vector<std::thread> threads;
  std::vector<int> mismatches(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds * static_cast<int>(formats.size()); ++i) {
        const size_t f = static_cast<size_t>(t + i) % formats.size();
        if (render(h.hmf(), options(formats[f])).bytes != expected[f])
          ++mismatches[static_cast<size_t>(t)];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

TEST(RenderCalls, APictureOfMorePixelsThanTheCapIsRefused) {
  const Handle h(validParams("A12B"));
  ASSERT_TRUE(h.ok());
  // 16385 x 16385 pixels at 300 dpi: each side far below 2^20, the whole
  // above ZEP_RENDER_MAX_PIXELS.
  for (int32_t format : {ZEP_RENDER_PNG, ZEP_RENDER_ZPL}) {
    SCOPED_TRACE(format);
    ZepRenderOptions o = optionsFor(format, h.picture(), false, 300);
    o.xExt = o.yExt = 138727;
    EXPECT_EQ(render(h.hmf(), o).result, ZEP_RENDER_ETOOLARGE);
    o.yExt = 100;  // 16385 x 12
    EXPECT_EQ(render(h.hmf(), o).result, ZEP_RENDER_OK);
  }
}

// A gate one thread opens and another waits at, without clocks.
class Gate {
 public:
  void open() {
    const std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    opened_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

const int32_t kEveryFormat[] = {ZEP_RENDER_SVG, ZEP_RENDER_PDF, ZEP_RENDER_EPS, ZEP_RENDER_PNG,
                                ZEP_RENDER_WMF, ZEP_RENDER_ZPL, ZEP_RENDER_EMF};

// The caller's writer runs with no lock of the library held: while one
// thread's writer is parked inside its call, another thread renders every
// format to the end.  (A writer called under a library lock makes the
// second thread wait for the first for ever.)
TEST(RenderCalls, AParkedWriterHoldsUpOnlyItsOwnCall) {
  const Handle h(validParams("A40156B"));
  ASSERT_TRUE(h.ok());
  for (int32_t parkedFormat : kEveryFormat) {
    SCOPED_TRACE(parkedFormat);
    struct Parking {
      Gate parked, released;
      bool first = true;
    } parking;
    const auto park = [](void* context, const void*, size_t) {
      auto* p = static_cast<Parking*>(context);
      if (p->first) {
        p->first = false;
        p->parked.open();
        p->released.wait();
      }
      return 1;
    };
    int parkedResult = -1;
    std::thread slow([&] {
      const ZepRenderOptions o = optionsFor(parkedFormat, h.picture(), false);
      parkedResult = ZepRenderMetaFileToWriter(h.hmf(), &o, park, &parking);
    });
    parking.parked.wait();
    for (int32_t format : kEveryFormat)
      EXPECT_EQ(render(h.hmf(), optionsFor(format, h.picture(), false)).result, ZEP_RENDER_OK)
          << "format " << format << " while the writer is parked";
    parking.released.open();
    slow.join();
    EXPECT_EQ(parkedResult, ZEP_RENDER_OK);
  }
}

// A writer may render again from inside its own call.
TEST(RenderCalls, AWriterMayRenderFromInsideItsCall) {
  const Handle h(validParams("A40156B"));
  ASSERT_TRUE(h.ok());
  for (int32_t format : kEveryFormat) {
    SCOPED_TRACE(format);
    struct Inner {
      const Handle* h;
      std::vector<int> results;
    } inner{&h, {}};
    const auto renderAgain = [](void* context, const void*, size_t) {
      auto* in = static_cast<Inner*>(context);
      for (int32_t f : {ZEP_RENDER_PDF, ZEP_RENDER_PNG})
        in->results.push_back(render(in->h->hmf(), optionsFor(f, in->h->picture(), false)).result);
      return 1;
    };
    const ZepRenderOptions o = optionsFor(format, h.picture(), false);
    EXPECT_EQ(ZepRenderMetaFileToWriter(h.hmf(), &o, renderAgain, &inner), ZEP_RENDER_OK);
    ASSERT_FALSE(inner.results.empty());
    EXPECT_EQ(inner.results, std::vector<int>(inner.results.size(), ZEP_RENDER_OK));
  }
}

// A handle deleted while it is rendered ends the handle, not the rendering:
// the picture is the one the handle had, and a later call finds no
// metafile.  (A PNG writes its header before its first band, so the writer
// deletes the handle before anything is drawn.)
TEST(RenderCalls, AHandleDeletedDuringItsRenderingIsNoLongerAMetafile) {
  const Handle h(validParams("A40156B"));
  ASSERT_TRUE(h.ok());
  for (int32_t format : kEveryFormat) {
    SCOPED_TRACE(format);
    const ZepRenderOptions o = optionsFor(format, h.picture(), false);
    const std::vector<uint8_t> expected = render(h.hmf(), o).bytes;
    struct Doomed {
      HMETAFILE hmf;
      BOOL deleted = FALSE;
      std::vector<uint8_t> bytes;
    } doomed{SetMetaFileBitsEx(static_cast<UINT>(h.bytes().size()), h.bytes().data()), FALSE, {}};
    ASSERT_NE(doomed.hmf, 0u);
    const auto deleteFirst = [](void* context, const void* data, size_t size) {
      auto* d = static_cast<Doomed*>(context);
      if (!d->deleted) d->deleted = DeleteMetaFile(d->hmf);
      d->bytes.insert(d->bytes.end(), static_cast<const uint8_t*>(data),
                      static_cast<const uint8_t*>(data) + size);
      return 1;
    };
    EXPECT_EQ(ZepRenderMetaFileToWriter(doomed.hmf, &o, deleteFirst, &doomed), ZEP_RENDER_OK);
    EXPECT_TRUE(doomed.deleted);
    EXPECT_EQ(doomed.bytes, expected);
    EXPECT_EQ(render(doomed.hmf, o).result, ZEP_RENDER_EMETAFILE);
  }
}

// ...ToFile writes regular files only, as CreateFileA opens them: a FIFO
// without a reader, a device or a folder fails at once and is left as it
// was; a link to a regular file is followed.
TEST(RenderCalls, OnlyARegularFileIsWritten) {
  const Handle h(validParams("A12B"));
  ASSERT_TRUE(h.ok());
  TempDir dir;
  const std::string fifo = dir.file("fifo"), target = dir.file("target"), link = dir.file("link");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(target) << "old";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  const ZepRenderOptions o = optionsFor(ZEP_RENDER_SVG, h.picture(), false);
  for (const std::string& path : {fifo, std::string("/dev/null"), dir.path().string()}) {
    SCOPED_TRACE(path);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    EXPECT_EQ(ZepRenderMetaFileToFile(h.hmf(), &o, path.c_str()), ZEP_RENDER_EWRITE);
    EXPECT_EQ(ZepRenderMetaFileBitsToFile(h.bytes().data(), h.bytes().size(), &o, path.c_str()),
              ZEP_RENDER_EWRITE);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  ASSERT_EQ(ZepRenderMetaFileToFile(h.hmf(), &o, link.c_str()), ZEP_RENDER_OK);
  EXPECT_EQ(readFile(target), render(h.hmf(), o).bytes);
}

// ---- Sheets -------------------------------------------------------------

// The sheet's PDF; empty when it is refused.
std::string sheetPdf(const std::vector<ZepSheetItem>& items, const ZepSheetOptions& sheet) {
  void* bytes = nullptr;
  size_t size = 0;
  if (ZepRenderSheet(items.data(), items.size(), &sheet, &bytes, &size) != ZEP_RENDER_OK) return "";
  const std::string pdf(static_cast<char*>(bytes), size);
  ZepRenderFree(bytes);
  return pdf;
}

TEST(RenderSheet, PicturesAtTheirTrueSizeOnAsManyPagesAsTheyNeed) {
  const Handle a(validParams("A40156B")), b(validParams("B123D"));
  ASSERT_TRUE(a.ok() && b.ok());
  std::vector<ZepSheetItem> items;
  for (int i = 0; i < 5; ++i) {
    const Handle& h = i % 2 == 0 ? a : b;
    items.push_back({h.hmf(), h.picture().xExt, h.picture().yExt, 1000, 1000 + 4000 * (i % 2)});
  }
  const ZepSheetOptions sheet{21000, 29700, 2, 0};
  const std::string pdf = sheetPdf(items, sheet);
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(occurrences(pdf, "/Type /Page "), 3u) << "five pictures, two a page";
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 595.275591 841.889764 ]"), std::string::npos) << "A4";

  void* bytes = nullptr;
  size_t size = 0;
  const ZepSheetOptions bad{0, 29700, 2, 0};
  EXPECT_EQ(ZepRenderSheet(items.data(), items.size(), &bad, &bytes, &size), ZEP_RENDER_EARGUMENT);
  items[1].hMF = 0;
  EXPECT_EQ(ZepRenderSheet(items.data(), items.size(), &sheet, &bytes, &size),
            ZEP_RENDER_EMETAFILE);
}

// Each glyph's outline is written once a sheet, as a form that every use
// refers to, however many pictures use it.
TEST(RenderSheet, EachGlyphIsWrittenOnceASheet) {
  const Request q = {"caption", "A40156B", 0, 0, "Caption", 0, 0xFFFFFF, 0};
  const Handle h(paramsOf(q));
  ASSERT_TRUE(h.ok());
  const auto formsIn = [&](size_t count) {
    const std::vector<ZepSheetItem> items(
        count, ZepSheetItem{h.hmf(), h.picture().xExt, h.picture().yExt, 1000, 1000});
    const std::string pdf = sheetPdf(items, ZepSheetOptions{21000, 29700, 20, 0});
    EXPECT_FALSE(pdf.empty());
    return occurrences(pdf, "/Subtype /Form");
  };
  // "A40156B" and "Caption": A, 4, 0, 1, 5, 6, B, C, a, p, t, i, o, n.
  EXPECT_EQ(formsIn(1), 14u) << "a form a glyph";
  EXPECT_EQ(formsIn(50), 14u) << "fifty pictures on three pages use the same forms";
}

// A picture alone at the corner of a page of its frame's size paints what
// the picture's own PDF paints, number for number: a sheet places each
// picture as the render calls draw it.
TEST(RenderSheet, APictureAloneOnItsPageIsItsOwnPdf) {
  for (const Request& q : kRequests) {
    SCOPED_TRACE(q.why);
    const Handle h(paramsOf(q));
    ASSERT_TRUE(h.ok());
    const METAFILEPICT& p = h.picture();
    const Rendered own = render(h.hmf(), optionsFor(ZEP_RENDER_PDF, p, true));
    ASSERT_EQ(own.result, ZEP_RENDER_OK);
    const std::string sheet = sheetPdf({ZepSheetItem{h.hmf(), p.xExt, p.yExt, 0, 0}},
                                       ZepSheetOptions{p.xExt, p.yExt, 0, ZEP_RENDER_TRANSPARENT});
    const std::string content = firstContent(own.text());
    ASSERT_FALSE(content.empty());
    EXPECT_EQ(firstContent(sheet), content);
  }
}

// A sheet's memory is bounded by its page: a page of more metafile bytes
// than ZEP_SHEET_MAX_PAGE_BYTES is refused before anything is drawn (100,000
// items on one page once took 5 GB); the same items a thousand a page draw.
TEST(RenderSheet, APageHoldsABoundedAmountOfPictures) {
  const Handle h(validParams("A40156B"));
  ASSERT_TRUE(h.ok());
  const size_t count = ZEP_SHEET_MAX_PAGE_BYTES / h.bytes().size() + 1;
  const std::vector<ZepSheetItem> items(
      count, ZepSheetItem{h.hmf(), h.picture().xExt, h.picture().yExt, 1000, 1000});
  TempDir dir;
  const std::string path = dir.file("sheet.pdf");
  void* bytes = reinterpret_cast<void*>(1);
  size_t size = 1;
  const ZepSheetOptions onePage{21000, 29700, 0, 0};
  EXPECT_EQ(ZepRenderSheet(items.data(), count, &onePage, &bytes, &size), ZEP_RENDER_ETOOLARGE);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(ZepRenderSheetToFile(items.data(), count, &onePage, path.c_str()),
            ZEP_RENDER_ETOOLARGE);
  EXPECT_FALSE(std::filesystem::exists(path));
  const ZepSheetOptions thousandAPage{21000, 29700, 1000, 0};
  EXPECT_EQ(ZepRenderSheetToFile(items.data(), count, &thousandAPage, path.c_str()), ZEP_RENDER_OK);
}

}  // namespace
}  // namespace zeptest
