// PDF straight from the records: one page of the frame's size whose
// content fills one rectangle per painted rectangle and draws each glyph
// as a form of its own outline (a glyph used twice is written once), so the
// document needs no font.  User space is the frame's own 0.01 mm with y
// growing downward, so the records' numbers are written as they are.
//
// Nothing is compressed: a symbol's content is a few kilobytes, and
// deflating it cost more than all the rest.  The document is gathered and
// written in one piece; it carries a date only when SOURCE_DATE_EPOCH names
// one.
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/numbers.h"
#include "render/picture.h"
#include "render/ps_path.h"
#include "render/render.h"

namespace zepgdi {
namespace {

constexpr double kPointsPerUnit = 72.0 / 2540.0;
constexpr double kGlyphUnits = 1000;  // a form's units to the em

void appendFixed6(std::string& out, double v) {
  char text[48];
  const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6);
  out.append(text, r.ptr);
}

// The glyphs' forms of one document, each written once, named /G0, /G1 ...
// in the order they were first used.  The faces of the forms are kept with
// them, so that a glyph names its form; at most kFormFaces of them, after
// which the glyphs of other faces get no form (they are drawn as paths),
// so that a document holds a bounded count of faces and forms whatever it
// draws.  A form's body is kept until taken.
constexpr size_t kFormFaces = 16;
constexpr size_t kNoForm = SIZE_MAX;

class PdfForms {
 public:
  // The number of the glyph's form, made when first used; kNoForm for a
  // glyph of a face past the first kFormFaces.
  size_t formOf(const std::shared_ptr<Typeface>& face, const Glyph& g) {
    const auto known = numbers_.find(&g);
    if (known != numbers_.end()) return known->second;
    if (std::find(faces_.begin(), faces_.end(), face) == faces_.end()) {
      if (faces_.size() == kFormFaces) return kNoForm;
      faces_.push_back(face);
    }
    // The outline in the form's units, y up, to a unit.
    std::string path;
    PostScriptPath out(path, 0);
    tracePath(g, GlyphMatrix{kGlyphUnits, 0, 0, kGlyphUnits, 0, 0}, out);
    path += "f";
    std::string dict = "/Type /XObject /Subtype /Form /BBox [ ";
    for (double v : {std::floor(g.xMin * kGlyphUnits) - 1, std::floor(g.yMin * kGlyphUnits) - 1,
                     std::ceil(g.xMax * kGlyphUnits) + 1, std::ceil(g.yMax * kGlyphUnits) + 1}) {
      appendNumber(dict, v);
      dict += ' ';
    }
    dict += "] /Matrix [ 0.001 0 0 0.001 0 0 ] ";
    bodies_.push_back(stream(dict, path));
    numbers_.emplace(&g, bodies_.size() - 1);
    return bodies_.size() - 1;
  }
  size_t size() const { return bodies_.size(); }
  // Form i's object body, let go of once taken.
  std::string take(size_t i) { return std::move(bodies_[i]); }

  static std::string stream(const std::string& dict, const std::string& data) {
    return "<< " + dict + "/Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
  }

 private:
  std::vector<std::shared_ptr<Typeface>> faces_;
  std::unordered_map<const Glyph*, size_t> numbers_;
  std::vector<std::string> bodies_;
};

// A page's content: one rectangle per painted rectangle, each glyph its
// form drawn with its matrix, in the page's 0.01 mm with y growing
// downward from the top; what is painted may be moved by an origin.
class PdfPage final : public Painter {
 public:
  PdfPage(PdfForms& forms, int32_t height) : forms_(forms) {
    content_.reserve(8192);
    content_ += "1 0 0 -1 0 ";
    appendNumber(content_, height);
    content_ += " cm\n";
  }

  // Where the frame's (0, 0) lies on the page for what is painted next.
  void moveOrigin(double x, double y) {
    x0_ = x;
    y0_ = y;
  }

  void rect(double x0, double y0, double x1, double y1, uint32_t color) override {
    colour(color);
    appendBox(content_, x0 + x0_, y0 + y0_, x1 + x0_, y1 + y0_);
    content_ += "re f\n";
  }

  void text(const TextRun& run) override {
    colour(run.color);
    TextRun own = run;
    own.x += x0_;
    own.y += y0_;
    layOut(
        own, 0,
        [&](const Glyph& g, const GlyphMatrix& m) {
          const size_t form = forms_.formOf(run.face, g);
          if (form == kNoForm) {
            PostScriptPath path(content_, 2);
            tracePath(g, m, path);
            content_ += "f\n";
            return;
          }
          content_ += "q ";
          for (double v : {m.xx, m.yx, m.xy, m.yy}) {
            appendNumber(content_, v, 4);
            content_ += ' ';
          }
          appendNumber(content_, m.x0);
          content_ += ' ';
          appendNumber(content_, m.y0);
          content_ += " cm /G";
          content_ += std::to_string(form);
          content_ += " Do Q\n";
        },
        [&](double x0, double y0, double x1, double y1) {
          colour(run.color);
          appendBox(content_, x0, y0, x1, y1);
          content_ += "re f\n";
        });
  }

  // The content in points: one unit is 72 / 2540 of a point.
  std::string content() const {
    std::string out = "q ";
    appendNumber(out, kPointsPerUnit, 8);
    out += " 0 0 ";
    appendNumber(out, kPointsPerUnit, 8);
    out += " 0 0 cm\n";
    out += content_;
    out += "Q\n";
    return out;
  }

 private:
  void colour(uint32_t colorref) {
    if (colorref == colour_) return;
    colour_ = colorref;
    appendRgb(content_, colorref);
    content_ += "rg\n";
  }

  PdfForms& forms_;
  std::string content_;
  uint32_t colour_ = 0xFFFFFFFFu;  // none yet (black is the default, but say it)
  double x0_ = 0, y0_ = 0;
};

// The page's dictionary, its content and resources given.
std::string pageObject(int32_t width, int32_t height, const std::string& contentsAndResources) {
  std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 ";
  appendFixed6(page, width * kPointsPerUnit);
  page += ' ';
  appendFixed6(page, height * kPointsPerUnit);
  page += " ]\n";
  page += contentsAndResources;
  page += " >>";
  return page;
}

// The document's information: its producer, and its date when
// SOURCE_DATE_EPOCH names one.
std::string infoObject() {
  std::string info = "<< /Producer (ZEPCBR32)";
  std::tm utc{};
  if (sourceDate(&utc)) {
    char date[32];
    std::strftime(date, sizeof date, "(D:%Y%m%d%H%M%SZ)", &utc);
    info += " /CreationDate ";
    info += date;
  }
  info += " >>";
  return info;
}

// The cross-reference table of objects 1 to offsets.size() at those
// offsets, and the trailer.
std::string xrefAndTrailer(const std::vector<size_t>& offsets, size_t xref, size_t info) {
  std::string out = "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t at : offsets) {
    const std::string digits = std::to_string(at);
    out.append(10 - std::min<size_t>(10, digits.size()), '0');
    out += digits;
    out += " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R /Info " +
         std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

constexpr const char* kPdfHeader = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";

// One picture on a page of the frame's size, gathered and handed out whole.
class PdfWriter final : public DocumentPainter {
 public:
  PdfWriter(int32_t xExt, int32_t yExt) : xExt_(xExt), yExt_(yExt), page_(forms_, yExt) {}

  void rect(double x0, double y0, double x1, double y1, uint32_t color) override {
    page_.rect(x0, y0, x1, y1, color);
  }
  void text(const TextRun& run) override { page_.text(run); }

  std::string finish() override {
    const std::string content = page_.content();
    std::string pdf;
    pdf.reserve(content.size() + 4096);
    pdf += kPdfHeader;
    std::vector<size_t> offsets;
    const auto object = [&](const std::string& body) {
      offsets.push_back(pdf.size());
      pdf += std::to_string(offsets.size());
      pdf += " 0 obj\n";
      pdf += body;
      pdf += "\nendobj\n";
    };
    const size_t firstForm = 6;
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>");
    std::string resources = "/Contents 4 0 R /Resources << /XObject <<";
    for (size_t i = 0; i < forms_.size(); ++i) {
      resources += " /G" + std::to_string(i) + ' ' + std::to_string(firstForm + i) + " 0 R";
    }
    resources += " >> >>";
    object(pageObject(xExt_, yExt_, resources));
    object(PdfForms::stream("", content));
    object(infoObject());
    for (size_t i = 0; i < forms_.size(); ++i) object(forms_.take(i));
    const size_t xref = pdf.size();
    pdf += xrefAndTrailer(offsets, xref, 5);
    return pdf;
  }

 private:
  int32_t xExt_, yExt_;
  PdfForms forms_;
  PdfPage page_;
};

// A sheet's document, written to the sink a page at a time: the forms the
// page used first, its content (deflated: a page of a thousand pictures is
// megabytes of plain text) and its dictionary.  Every page shares one
// resource dictionary, written at the end with the page tree.
class PdfSheet {
 public:
  PdfSheet(int32_t width, int32_t height, Sink& out) : width_(width), height_(height), out_(out) {
    put(kPdfHeader);
  }

  PdfPage& newPage() {
    page_ = std::make_unique<PdfPage>(forms_, height_);
    return *page_;
  }

  bool endPage() {
    for (; formsWritten_ < forms_.size(); ++formsWritten_) {
      formNumbers_.push_back(next_);
      object(next_++, forms_.take(formsWritten_));
    }
    const std::string content = page_->content();
    page_.reset();
    std::string deflated(compressBound(static_cast<uLong>(content.size())), '\0');
    uLongf size = static_cast<uLongf>(deflated.size());
    if (compress2(reinterpret_cast<Bytef*>(&deflated[0]), &size,
                  reinterpret_cast<const Bytef*>(content.data()),
                  static_cast<uLong>(content.size()), Z_BEST_SPEED) != Z_OK) {
      throw std::bad_alloc();
    }
    deflated.resize(size);
    const size_t contents = next_++;
    object(contents, PdfForms::stream("/Filter /FlateDecode ", deflated));
    pages_.push_back(next_);
    object(next_++, pageObject(width_, height_,
                               "/Contents " + std::to_string(contents) + " 0 R /Resources 3 0 R"));
    return out_.ok();
  }

  bool finish() {
    std::string resources = "<< /XObject <<";
    for (size_t i = 0; i < formNumbers_.size(); ++i)
      resources += " /G" + std::to_string(i) + ' ' + std::to_string(formNumbers_[i]) + " 0 R";
    resources += " >> >>";
    object(3, resources);
    std::string pages = "<< /Type /Pages /Kids [";
    for (size_t page : pages_) pages += ' ' + std::to_string(page) + " 0 R";
    pages += " ] /Count " + std::to_string(pages_.size()) + " >>";
    object(2, pages);
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(4, infoObject());
    offsets_.resize(next_ - 1);
    put(xrefAndTrailer(offsets_, at_, 4));
    return out_.ok();
  }

 private:
  void put(const std::string& bytes) {
    out_.write(bytes.data(), bytes.size());
    at_ += bytes.size();
  }
  void object(size_t number, const std::string& body) {
    if (offsets_.size() < number) offsets_.resize(number);
    offsets_[number - 1] = at_;
    put(std::to_string(number) + " 0 obj\n" + body + "\nendobj\n");
  }

  int32_t width_, height_;
  Sink& out_;
  size_t at_ = 0;
  size_t next_ = 5;  // 1 to 4: the catalog, the page tree, the resources, the information
  std::vector<size_t> offsets_;
  PdfForms forms_;
  size_t formsWritten_ = 0;
  std::vector<size_t> formNumbers_;
  std::vector<size_t> pages_;
  std::unique_ptr<PdfPage> page_;
};

}  // namespace

int writePdf(const uint8_t* b, size_t n, int32_t xExt, int32_t yExt, uint32_t flags, Sink& out) {
  PdfWriter pdf(xExt, yExt);
  return writeDocument(b, n, xExt, yExt, flags, pdf, out);
}

}  // namespace zepgdi

namespace zepgdi {

int writePdfSheet(const SheetPicture* pictures, size_t count, const ZepSheetOptions& o, Sink& out) {
  PdfSheet sheet(o.pageWidth, o.pageHeight, out);
  const bool paper = (o.flags & ZEP_RENDER_TRANSPARENT) == 0;
  const size_t perPage = o.perPage > 0 ? static_cast<size_t>(o.perPage) : count;
  size_t i = 0;
  do {
    PdfPage& page = sheet.newPage();
    if (paper) page.rect(0, 0, o.pageWidth, o.pageHeight, kPaperColour);
    for (const size_t end = std::min(count, i + perPage); i < end; ++i) {
      const SheetPicture& p = pictures[i];
      page.moveOrigin(p.x, p.y);
      paintPicture(p.bytes, p.size, p.xExt, p.yExt, false, page);
    }
    if (!sheet.endPage()) return ZEP_RENDER_EWRITE;
  } while (i < count);
  return sheet.finish() ? ZEP_RENDER_OK : ZEP_RENDER_EWRITE;
}

}  // namespace zepgdi
