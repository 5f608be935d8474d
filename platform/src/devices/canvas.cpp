// Canvas over cairo: an ARGB32 image surface for the raster device, the SVG
// and PDF surfaces for the vector devices.  Text is drawn as the glyphs'
// outlines, filled like any path: the thread's own faces (fonts.h) give
// them and the metrics (cell, average width, underline, strikeout), read
// from the font file itself, so text is sized and decorated the way the
// GDI sizes a TrueType font, and cairo's font caches, which cairo 1.16 does
// not keep safe across threads, are never used.

#include "devices/canvas.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <utility>

#include "devices/fonts.h"

namespace zepgdi {

namespace {

void appendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// A glyph's outline as cairo's current path.
class CairoPath {
 public:
  explicit CairoPath(cairo_t* cr) : cr_(cr) {}
  void moveTo(double x, double y) { cairo_move_to(cr_, x, y); }
  void lineTo(double x, double y) { cairo_line_to(cr_, x, y); }
  void curveTo(double x1, double y1, double x2, double y2, double x, double y) {
    cairo_curve_to(cr_, x1, y1, x2, y2, x, y);
  }
  void close() { cairo_close_path(cr_); }

 private:
  cairo_t* cr_;
};

void setColorref(cairo_t* cr, uint32_t colorref) {
  cairo_set_source_rgb(cr, (colorref & 0xFF) / 255.0, ((colorref >> 8) & 0xFF) / 255.0,
                       ((colorref >> 16) & 0xFF) / 255.0);
}

// Turns user space clockwise (as displayed, y down) by quarter turns; exact
// matrices rather than cairo_rotate, whose sines are not exactly 0 and 1.
void turnClockwise(cairo_t* cr, int quarterTurns) {
  static constexpr double kCos[4] = {1, 0, -1, 0};
  static constexpr double kSin[4] = {0, 1, 0, -1};
  const int q = ((quarterTurns % 4) + 4) % 4;
  cairo_matrix_t m;
  cairo_matrix_init(&m, kCos[q], kSin[q], -kSin[q], kCos[q], 0, 0);
  cairo_transform(cr, &m);
}

// Where a streamed document's bytes go.  An EPS header's creation date is
// left out (cairo writes the clock's time there), so equal drawings give
// equal bytes; the header ends at %%EndComments.
class StreamTarget {
 public:
  StreamTarget(CanvasWriter writer, void* context, bool dropCreationDate)
      : writer_(writer), context_(context), inHeader_(dropCreationDate) {}

  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<StreamTarget*>(closure);
    return self->take(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
  }

 private:
  bool take(const unsigned char* data, size_t length) {
    if (!inHeader_) return writer_(context_, data, length);
    for (size_t i = 0; i < length; ++i) {
      line_.push_back(static_cast<char>(data[i]));
      if (data[i] != '\n') continue;
      const bool date = line_.rfind("%%CreationDate:", 0) == 0;
      if (!date &&
          !writer_(context_, reinterpret_cast<const unsigned char*>(line_.data()), line_.size())) {
        return false;
      }
      if (line_.rfind("%%EndComments", 0) == 0) {
        inHeader_ = false;
        line_.clear();
        return i + 1 == length || writer_(context_, data + i + 1, length - i - 1);
      }
      line_.clear();
    }
    return true;
  }

  CanvasWriter writer_;
  void* context_;
  bool inHeader_;
  std::string line_;
};

class CairoCanvas final : public Canvas {
 public:
  // scale: device units to surface units (points for a vector surface).
  // stream: where a streamed document's bytes go; it outlives the surface.
  CairoCanvas(CanvasKind kind, cairo_surface_t* surface, double scale, bool smoothText = true,
              std::unique_ptr<StreamTarget> stream = nullptr)
      : kind_(kind),
        surface_(surface),
        scale_(scale),
        smoothText_(smoothText),
        stream_(std::move(stream)) {
    newContext();
  }
  ~CairoCanvas() override {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  void fillRect(double x0, double y0, double x1, double y1, uint32_t colorref) override {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
      return;
    }
    double left = std::min(x0, x1);
    double right = std::max(x0, x1);
    double top = std::min(y0, y1);
    double bottom = std::max(y0, y1);
    if (kind_ == CanvasKind::Raster) {
      // Pixel centre rule: columns ceil(left - 0.5) .. ceil(right - 0.5) - 1,
      // clipped to the surface so huge coordinates stay in range.
      const double w = cairo_image_surface_get_width(surface_);
      const double h = cairo_image_surface_get_height(surface_);
      left = std::clamp(std::ceil(left - 0.5), 0.0, w);
      right = std::clamp(std::ceil(right - 0.5), 0.0, w);
      top = std::clamp(std::ceil(top - 0.5), 0.0, h);
      bottom = std::clamp(std::ceil(bottom - 0.5), 0.0, h);
    }
    if (!(right > left) || !(bottom > top)) return;
    cairo_save(cr_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    setColorref(cr_, colorref);
    cairo_rectangle(cr_, left, top, right - left, bottom - top);
    cairo_fill(cr_);
    cairo_restore(cr_);
    recover();
  }

  void drawText(double x, double y, std::string_view bytes, const CanvasFont& font,
                TextAnchor anchor, uint32_t colorref) override {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(font.cellHeight) ||
        !(font.cellHeight > 0)) {
      return;
    }
    if (bytes.find_first_not_of('\0') == std::string_view::npos) return;
    const std::shared_ptr<Typeface> face = typeface(font.face, font.weight >= 600, font.italic);
    const FontMetrics& m = face->metrics();
    const double em = font.cellHeight / (m.ascent + m.descent);
    double xScale = 1;
    const double width = std::fabs(font.width);
    if (width > 0 && std::isfinite(width) && m.averageWidth > 0) {
      xScale = width / (m.averageWidth * em);
    }

    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    turnClockwise(cr_, font.quarterTurns);
    if (!smoothText_) cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    setColorref(cr_, colorref);

    // The glyphs' outlines as one path, filled once.
    const double advance = advanceOf(*face, bytes) * em * xScale;
    const double left = anchor == TextAnchor::TopCenter ? -advance / 2 : 0;
    const double baseline = m.ascent * em;
    GlyphMatrix place{em * xScale, 0, 0, -em, left, baseline};
    CairoPath path(cr_);
    for (char c : bytes) {
      const Glyph& g = face->glyph(static_cast<uint8_t>(c));
      tracePath(g, place, path);
      place.x0 += g.advance * em * xScale;
    }
    cairo_fill(cr_);

    // Decoration strokes are fills like the bars: crisp, at least a pixel.
    const double minimum = kind_ == CanvasKind::Raster ? 1.0 : 0.0;
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    if (font.underline) {
      const double thickness = std::max(m.underlineThickness * em, minimum);
      const double centre = baseline - m.underlineCentre * em;
      cairo_rectangle(cr_, left, centre - thickness / 2, advance, thickness);
    }
    if (font.strikeout) {
      const double thickness = std::max(m.strikeoutThickness * em, minimum);
      cairo_rectangle(cr_, left, baseline - m.strikeoutTop * em, advance, thickness);
    }
    cairo_fill(cr_);
    cairo_restore(cr_);
    recover();
  }

  const uint32_t* pixels(int* width, int* height, int* strideBytes) override {
    if (kind_ != CanvasKind::Raster) return nullptr;
    cairo_surface_flush(surface_);
    if (width != nullptr) *width = cairo_image_surface_get_width(surface_);
    if (height != nullptr) *height = cairo_image_surface_get_height(surface_);
    if (strideBytes != nullptr) *strideBytes = cairo_image_surface_get_stride(surface_);
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface_));
  }

  bool writePng(const std::string& path) override {
    if (kind_ != CanvasKind::Raster) return false;
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
  }

  void nextPage() override {
    if (kind_ == CanvasKind::Raster) return;
    cairo_show_page(cr_);
  }

  bool finish() override {
    if (kind_ == CanvasKind::Raster) return true;
    if (!finished_) {
      cairo_surface_finish(surface_);
      finishedOk_ = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
      finished_ = true;
    }
    return finishedOk_;
  }

 private:
  void newContext() {
    cr_ = cairo_create(surface_);
    cairo_scale(cr_, scale_, scale_);
  }

  // An error in a cairo context is permanent: a call that cairo rejects (a
  // font too large for its matrices, say) would silently end all drawing.
  // Such a call draws nothing and the next one gets a fresh context; errors
  // of the surface itself (writing the document) stay for finish().
  void recover() {
    if (cairo_status(cr_) == CAIRO_STATUS_SUCCESS) return;
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return;
    cairo_destroy(cr_);
    newContext();
  }

  CanvasKind kind_;
  cairo_surface_t* surface_;
  double scale_;
  cairo_t* cr_ = nullptr;
  bool smoothText_;
  std::unique_ptr<StreamTarget> stream_;
  bool finished_ = false;
  bool finishedOk_ = false;
};

}  // namespace

std::string windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    if (b == 0) continue;
    appendUtf8(&out, windows1252CodePoint(b));
  }
  return out;
}

bool sourceDate(std::tm* utc) {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch == nullptr) return false;
  char* end = nullptr;
  errno = 0;
  const long long seconds = std::strtoll(epoch, &end, 10);
  // Years 1970 to 9999: the four digits of a PDF date.
  constexpr long long kLast = 253402300799;  // 9999-12-31 23:59:59 UTC
  if (end == epoch || *end != '\0' || errno != 0 || seconds < 0 || seconds > kLast) return false;
  const std::time_t t = static_cast<std::time_t>(seconds);
  return gmtime_r(&t, utc) != nullptr;
}

FontMetrics fontMetrics(const std::string& face, bool bold, bool italic) {
  return typeface(face, bold, italic)->metrics();
}

std::unique_ptr<Canvas> Canvas::createRaster(int width, int height, uint32_t argb,
                                             bool smoothText) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // A new image surface is transparent black already.
  if (argb != 0) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  return std::make_unique<CairoCanvas>(CanvasKind::Raster, surface, 1.0, smoothText);
}

std::unique_ptr<Canvas> Canvas::createVector(CanvasKind kind, const std::string& path, int width,
                                             int height, double unitInPoints) {
  if (!(unitInPoints > 0) || !std::isfinite(unitInPoints)) return nullptr;
  const double pageWidth = std::max(width, 0) * unitInPoints;
  const double pageHeight = std::max(height, 0) * unitInPoints;
  cairo_surface_t* surface = nullptr;
  switch (kind) {
    case CanvasKind::Svg:
      surface = cairo_svg_surface_create(path.c_str(), pageWidth, pageHeight);
      cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PT);
      break;
    case CanvasKind::Pdf:
      surface = cairo_pdf_surface_create(path.c_str(), pageWidth, pageHeight);
      break;
    case CanvasKind::Eps:
    case CanvasKind::Raster:
      return nullptr;
  }
  // A surface in error (say, a folder that does not exist) still makes a
  // canvas; every drawing call on it is a no-op and finish() fails.
  return std::make_unique<CairoCanvas>(kind, surface, unitInPoints);
}

}  // namespace zepgdi

namespace zepgdi {

std::unique_ptr<Canvas> Canvas::createVectorStream(CanvasKind kind, CanvasWriter writer,
                                                   void* context, int width, int height,
                                                   double unitInPoints) {
  if (!(unitInPoints > 0) || !std::isfinite(unitInPoints) || writer == nullptr) return nullptr;
  const double pageWidth = std::max(width, 0) * unitInPoints;
  const double pageHeight = std::max(height, 0) * unitInPoints;
  auto target = std::make_unique<StreamTarget>(writer, context, kind == CanvasKind::Eps);
  cairo_surface_t* surface = nullptr;
  // Cairo reads the clock's local time for a new document (localtime, whose
  // result is the C library's static buffer): one document made at a time.
  // Drawing and finishing need no lock.
  static std::mutex clock;
  const std::lock_guard<std::mutex> lock(clock);
  switch (kind) {
    case CanvasKind::Svg:
      surface = cairo_svg_surface_create_for_stream(StreamTarget::write, target.get(), pageWidth,
                                                    pageHeight);
      cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PT);
      break;
    case CanvasKind::Pdf: {
      surface = cairo_pdf_surface_create_for_stream(StreamTarget::write, target.get(), pageWidth,
                                                    pageHeight);
      // An empty date leaves /CreationDate out.
      std::string date;
      std::tm utc{};
      if (sourceDate(&utc)) {
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
        date = text;
      }
      cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
      break;
    }
    case CanvasKind::Eps:
      surface = cairo_ps_surface_create_for_stream(StreamTarget::write, target.get(), pageWidth,
                                                   pageHeight);
      cairo_ps_surface_set_eps(surface, 1);
      break;
    case CanvasKind::Raster:
      return nullptr;
  }
  return std::make_unique<CairoCanvas>(kind, surface, unitInPoints, true, std::move(target));
}

}  // namespace zepgdi
