// The picture read once into shapes in pixels (filled rectangles and placed
// glyphs, in painting order), then drawn band by band.  Within a band, rows
// between two edges of the shapes are alike unless a glyph crosses them:
// such a run of rows is drawn once and copied, so an upright bar code costs
// a few rows whatever its height.
#include "render/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include "devices/fonts.h"
#include "render/picture.h"

namespace zepgdi {
namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kClearWhite = 0x00FFFFFFu;

uint32_t opaque(uint32_t colorref) {
  return 0xFF000000u | (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}

// A filled rectangle (glyph null) or a placed glyph, in pixels: x0..x1-1 by
// y0..y1-1 is what it may paint, already within the picture.
struct Shape {
  const Glyph* glyph;
  Typeface* face;
  GlyphMatrix m;  // em units to pixels
  int x0, y0, x1, y1;
  uint32_t colour;  // 0xAARRGGBB, then the index or the colour the pixels hold
};

class ShapeReader final : public Painter {
 public:
  ShapeReader(int32_t xExt, int32_t yExt, int width, int height)
      : sx_(static_cast<double>(width) / xExt),
        sy_(static_cast<double>(height) / yExt),
        width_(width),
        height_(height) {}

  void rect(double x0, double y0, double x1, double y1, uint32_t colorref) override {
    addRect(x0 * sx_, y0 * sy_, x1 * sx_, y1 * sy_, opaque(colorref));
  }

  void text(const TextRun& run) override {
    const uint32_t colour = opaque(run.color);
    const GlyphMatrix scale{sx_, 0, 0, sy_, 0, 0};
    // Decoration strokes at least a pixel thick, across the run's turn.
    const double minimum = (run.turns & 1) != 0 ? 1 / sx_ : 1 / sy_;
    layOut(
        run, minimum,
        [&](const Glyph& g, const GlyphMatrix& m) {
          addGlyph(g, compose(scale, m), run.face, colour);
        },
        [&](double x0, double y0, double x1, double y1) {
          addRect(x0 * sx_, y0 * sy_, x1 * sx_, y1 * sy_, colour);
        });
    faces_.push_back(run.face);
  }

  std::vector<Shape>& shapes() { return shapes_; }

 private:
  // The pixel-centre rule, within the picture.
  static int edge(double e, int size) {
    return static_cast<int>(std::clamp(std::ceil(e - 0.5), 0.0, static_cast<double>(size)));
  }

  void addRect(double x0, double y0, double x1, double y1, uint32_t colour) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
      return;
    Shape s{nullptr,
            nullptr,
            {},
            edge(std::min(x0, x1), width_),
            edge(std::min(y0, y1), height_),
            edge(std::max(x0, x1), width_),
            edge(std::max(y0, y1), height_),
            colour};
    if (s.x1 > s.x0 && s.y1 > s.y0) shapes_.push_back(s);
  }

  void addGlyph(const Glyph& g, const GlyphMatrix& m, const std::shared_ptr<Typeface>& face,
                uint32_t colour) {
    const GlyphBox box = boxOf(g, m);
    const double left = box.x0, right = box.x1, top = box.y0, bottom = box.y1;
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) ||
        !std::isfinite(bottom))
      return;
    const auto clampTo = [](double v, int size) {
      return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(size)));
    };
    Shape s{&g,
            face.get(),
            m,
            clampTo(std::floor(left), width_),
            clampTo(std::floor(top), height_),
            clampTo(std::ceil(right) + 1, width_),
            clampTo(std::ceil(bottom) + 1, height_),
            colour};
    if (s.x1 > s.x0 && s.y1 > s.y0) shapes_.push_back(s);
  }

  double sx_, sy_;
  int width_, height_;
  std::vector<Shape> shapes_;
  std::vector<std::shared_ptr<Typeface>> faces_;  // the glyphs' owners
};

// The palette in order of first use, the unpainted area first where it
// shows; each shape's colour becomes the value its pixels hold.
RasterFormat paletteOf(std::vector<Shape>& shapes, int width, int height, bool transparent) {
  RasterFormat f;
  f.width = width;
  f.height = height;
  const bool covered = !shapes.empty() && shapes[0].glyph == nullptr && shapes[0].x0 == 0 &&
                       shapes[0].y0 == 0 && shapes[0].x1 == width && shapes[0].y1 == height;
  std::unordered_map<uint32_t, uint32_t> index;
  const auto add = [&](uint32_t c) {
    const auto found = index.emplace(c, static_cast<uint32_t>(f.colours.size()));
    if (found.second) f.colours.push_back(c);
    return found.first->second;
  };
  if (!covered) add(transparent ? kClearWhite : kOpaqueWhite);
  for (const Shape& s : shapes) add(s.colour);
  if (f.colours.empty()) add(transparent ? kClearWhite : kOpaqueWhite);
  if (!f.trueColour()) {
    for (Shape& s : shapes) s.colour = index[s.colour];
  }
  return f;
}

// FreeType's one-bit rasteriser counts a target's rows in 16 bits: past
// 32,767 rows they wrap, drawing rows out of place or sweeping on for
// minutes.  A glyph is filled at most so many rows at a time, each slice a
// target of its own (as a band is already).
constexpr int kGlyphSliceRows = 16384;

template <typename Pixel>
class BandPainter {
 public:
  BandPainter(const std::vector<Shape>& shapes, const RasterFormat& f)
      : shapes_(shapes),
        width_(static_cast<size_t>(f.width)),
        background_(static_cast<Pixel>(f.trueColour() ? f.colours[0] : 0)) {}

  // Draws rows top .. top + count - 1 into band from the shapes that reach
  // them (indices, in order of their top rows).
  void draw(int top, int count, Pixel* band, const std::vector<uint32_t>& reaching) {
    const int bottom = top + count;
    // Rows where glyphs lie, merged, and the edges of everything else.
    zones_.clear();
    edges_.assign({top, bottom});
    for (uint32_t i : reaching) {
      const Shape& s = shapes_[i];
      const int y0 = std::max(s.y0, top), y1 = std::min(s.y1, bottom);
      if (s.glyph != nullptr) {
        zones_.push_back({y0, y1});
      } else {
        edges_.push_back(y0);
        edges_.push_back(y1);
      }
    }
    std::sort(zones_.begin(), zones_.end());
    merged_.clear();
    for (const auto& z : zones_) {
      if (!merged_.empty() && z.first <= merged_.back().second) {
        merged_.back().second = std::max(merged_.back().second, z.second);
      } else {
        merged_.push_back(z);
      }
    }
    for (const auto& z : merged_) {
      edges_.push_back(z.first);
      edges_.push_back(z.second);
    }
    std::sort(edges_.begin(), edges_.end());
    edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
    // Between two edges, the shapes that reach those rows, in painting order:
    // those whose top is above the run's end and whose bottom below its start.
    size_t zone = 0, next = 0;
    active_.clear();
    for (size_t i = 0; i + 1 < edges_.size(); ++i) {
      const int a = edges_[i], b = edges_[i + 1];
      while (zone < merged_.size() && merged_[zone].second <= a) ++zone;
      const bool glyphs = zone < merged_.size() && merged_[zone].first <= a;
      while (next < reaching.size() && shapes_[reaching[next]].y0 < b)
        active_.push_back(reaching[next++]);
      active_.erase(std::remove_if(active_.begin(), active_.end(),
                                   [&](uint32_t j) { return shapes_[j].y1 <= a; }),
                    active_.end());
      painted_ = active_;
      std::sort(painted_.begin(), painted_.end());
      Pixel* rows = band + static_cast<size_t>(a - top) * width_;
      if (glyphs) {
        paint(a, b, rows, true);
      } else {
        // Alike rows: one drawn, the others copied.
        paint(a, a + 1, rows, false);
        for (int y = a + 1; y < b; ++y)
          std::memcpy(rows + static_cast<size_t>(y - a) * width_, rows, width_ * sizeof(Pixel));
      }
    }
  }

 private:
  void paint(int a, int b, Pixel* rows, bool glyphs) {
    for (int y = a; y < b; ++y)
      std::fill_n(rows + static_cast<size_t>(y - a) * width_, width_, background_);
    for (uint32_t index : painted_) {
      const Shape& s = shapes_[index];
      if (s.y1 <= a || s.y0 >= b) continue;
      const int y0 = std::max(s.y0, a), y1 = std::min(s.y1, b);
      const auto value = static_cast<Pixel>(s.colour);
      if (s.glyph == nullptr) {
        for (int y = y0; y < y1; ++y)
          std::fill_n(rows + static_cast<size_t>(y - a) * width_ + static_cast<size_t>(s.x0),
                      s.x1 - s.x0, value);
      } else if (glyphs) {
        int left = 0, top = 0;
        if (const GlyphMask* kept = s.face->keptFill(*s.glyph, s.m, &left, &top)) {
          blit(*kept, left, top, s, y0, y1, a, rows, value);
          continue;
        }
        for (int from = y0; from < y1; from += kGlyphSliceRows)
          fillSlice(s, from, std::min(y1, from + kGlyphSliceRows), a, rows, value);
      }
    }
  }

  // The glyph's rows from .. to - 1, filled into a target of those rows only.
  void fillSlice(const Shape& s, int from, int to, int a, Pixel* rows, Pixel value) {
    GlyphMatrix m = s.m;
    m.x0 -= s.x0;
    m.y0 -= from;
    mask_.width = s.x1 - s.x0;
    mask_.rows = to - from;
    s.face->fill(*s.glyph, m, &mask_);
    for (int j = 0; j < mask_.rows; ++j) {
      Pixel* row = rows + static_cast<size_t>(from + j - a) * width_ + static_cast<size_t>(s.x0);
      for (int i = 0; i < mask_.width; ++i)
        if (mask_.at(i, j)) row[i] = value;
    }
  }

  // The mask's pixels within the shape's box and rows y0 .. y1 - 1.
  void blit(const GlyphMask& mask, int left, int top, const Shape& s, int y0, int y1, int a,
            Pixel* rows, Pixel value) {
    const int x0 = std::max(s.x0, left), x1 = std::min(s.x1, left + mask.width);
    const int from = std::max(y0, top), to = std::min(y1, top + mask.rows);
    for (int y = from; y < to; ++y) {
      Pixel* row = rows + static_cast<size_t>(y - a) * width_;
      for (int x = x0; x < x1; ++x)
        if (mask.at(x - left, y - top)) row[x] = value;
    }
  }

  const std::vector<Shape>& shapes_;
  size_t width_;
  Pixel background_;
  std::vector<std::pair<int, int>> zones_, merged_;
  std::vector<int> edges_;
  std::vector<uint32_t> active_, painted_;
  GlyphMask mask_;
};

template <typename Pixel>
bool drawBands(const std::vector<Shape>& shapes, const RasterFormat& f, RasterRows& rows) {
  const size_t stride = static_cast<size_t>(f.width) * sizeof(Pixel);
  const int bandRows = static_cast<int>(
      std::clamp<size_t>(kRasterBandBytes / stride, 1, static_cast<size_t>(f.height)));
  // Every row is drawn before it is read: the band needs no clearing.
  const std::unique_ptr<Pixel[]> band(
      new Pixel[static_cast<size_t>(f.width) * static_cast<size_t>(bandRows)]);
  BandPainter<Pixel> painter(shapes, f);
  // The shapes by their top rows; each band takes those that reach it.
  std::vector<uint32_t> byTop(shapes.size());
  for (uint32_t i = 0; i < byTop.size(); ++i) byTop[i] = i;
  std::stable_sort(byTop.begin(), byTop.end(),
                   [&](uint32_t a, uint32_t b) { return shapes[a].y0 < shapes[b].y0; });
  std::vector<uint32_t> reaching;
  size_t next = 0;
  for (int top = 0; top < f.height; top += bandRows) {
    const int count = std::min(bandRows, f.height - top);
    reaching.erase(std::remove_if(reaching.begin(), reaching.end(),
                                  [&](uint32_t i) { return shapes[i].y1 <= top; }),
                   reaching.end());
    while (next < byTop.size() && shapes[byTop[next]].y0 < top + count)
      reaching.push_back(byTop[next++]);
    painter.draw(top, count, band.get(), reaching);
    if (!rows.band(top, count, reinterpret_cast<const uint8_t*>(band.get()), stride)) return false;
  }
  return true;
}

}  // namespace

bool drawRaster(const uint8_t* b, size_t n, int32_t xExt, int32_t yExt, int width, int height,
                bool transparent, RasterRows& rows) {
  try {
    ShapeReader reader(xExt, yExt, width, height);
    paintPicture(b, n, xExt, yExt, !transparent, reader);
    const RasterFormat format = paletteOf(reader.shapes(), width, height, transparent);
    if (!rows.start(format)) return false;
    return format.trueColour() ? drawBands<uint32_t>(reader.shapes(), format, rows)
                               : drawBands<uint8_t>(reader.shapes(), format, rows);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace zepgdi
