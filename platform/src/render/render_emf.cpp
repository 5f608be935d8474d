// EMF straight from the records: each record of the metafile becomes its
// enhanced counterpart (objects keep their slots, one higher: EMF's handle
// 0 is the metafile itself), text as EMR_EXTTEXTOUTW in UTF-16 with the
// advances of the face the platform draws with.
//
// The reference device has one pixel a hundredth of a millimetre, so the
// frame in 0.01 mm (the header's Frame), the device's pixels (Bounds) and
// the viewport that the records' window is mapped onto are the same
// numbers: the picture plays at its frame whatever the reader.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "devices/fonts.h"
#include "devices/rules.h"
#include "records/reading.h"
#include "render/render.h"

namespace zepgdi {
namespace {

enum : uint32_t {
  kEmrHeader = 1,
  kEmrEof = 14,
  kEmrSetWindowExtEx = 9,
  kEmrSetWindowOrgEx = 10,
  kEmrSetViewportExtEx = 11,
  kEmrSetViewportOrgEx = 12,
  kEmrSetMapMode = 17,
  kEmrSetBkMode = 18,
  kEmrSetTextAlign = 22,
  kEmrSetTextColor = 24,
  kEmrSetBkColor = 25,
  kEmrSaveDc = 33,
  kEmrRestoreDc = 34,
  kEmrSelectObject = 37,
  kEmrCreatePen = 38,
  kEmrCreateBrushIndirect = 39,
  kEmrDeleteObject = 40,
  kEmrRectangle = 43,
  kEmrExtCreateFontIndirectW = 82,
  kEmrExtTextOutW = 84,
};

constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr size_t kHeaderBytes = 108;         // with both extensions
constexpr uint32_t kMmAnisotropic = 8;
constexpr uint32_t kGmCompatible = 1;
constexpr size_t kLogFontPanoseBytes = 320;
constexpr int32_t kReferencePixelsPerMm = 100;

class EmfWriter final : public RecordReader {
 public:
  EmfWriter(int32_t xExt, int32_t yExt) : xExt_(xExt), yExt_(yExt) {
    out_.reserve(4096);
    out_.resize(kHeaderBytes);  // written at the end, when the counts are known
    ++records_;
    // The window the records set is mapped onto the frame.
    record(kEmrSetMapMode, {kMmAnisotropic});
    record(kEmrSetViewportOrgEx, {0, 0});
    record(kEmrSetViewportExtEx, {static_cast<uint32_t>(xExt), static_cast<uint32_t>(yExt)});
  }

  static uint32_t u(int v) { return static_cast<uint32_t>(v); }

  void setWindowOrg(int x, int y) override { record(kEmrSetWindowOrgEx, {u(x), u(y)}); }
  void setWindowExt(int x, int y) override {
    record(kEmrSetWindowExtEx, {u(x), u(y)});
    windowX_ = x;
    windowY_ = y;
  }
  void setViewportOrg(int x, int y) override { record(kEmrSetViewportOrgEx, {u(x), u(y)}); }
  void setViewportExt(int x, int y) override {
    record(kEmrSetViewportExtEx, {u(x), u(y)});
    viewportX_ = x;
    viewportY_ = y;
  }
  void setMapMode(int mode) override { record(kEmrSetMapMode, {u(mode) & 0xFFFF}); }
  void setBkMode(int mode) override { record(kEmrSetBkMode, {u(mode) & 0xFFFF}); }
  void setTextAlign(UINT align) override { record(kEmrSetTextAlign, {align & 0xFFFF}); }
  void setTextColor(COLORREF c) override { record(kEmrSetTextColor, {c}); }
  void setBkColor(COLORREF c) override { record(kEmrSetBkColor, {c}); }
  void saveDc() override { record(kEmrSaveDc, {}); }
  void restoreDc(int n) override { record(kEmrRestoreDc, {u(n)}); }
  void createPen(const PenRecord& p) override {
    uint32_t ih = 0;
    if (add(Kind::Pen, Slot{}, &ih)) record(kEmrCreatePen, {ih, p.style, u(p.width), 0, p.color});
  }
  void createBrush(const LOGBRUSH& b) override {
    uint32_t ih = 0;
    if (add(Kind::Brush, Slot{}, &ih))
      record(kEmrCreateBrushIndirect, {ih, b.lbStyle, b.lbColor, b.lbHatch});
  }
  void createFont(const LOGFONTA& lf) override {
    Slot f;
    f.height = static_cast<int16_t>(lf.lfHeight);
    f.width = static_cast<int16_t>(lf.lfWidth);
    f.face.assign(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    f.bold = lf.lfWeight >= 600;
    f.italic = lf.lfItalic != 0;
    uint32_t ih = 0;
    if (!add(Kind::Font, std::move(f), &ih)) return;
    const Slot& made = *table_.at(ih - 1);
    append32(kEmrExtCreateFontIndirectW);
    append32(static_cast<uint32_t>(12 + kLogFontPanoseBytes));
    append32(ih);
    const size_t at = out_.size();
    out_.append(kLogFontPanoseBytes, '\0');
    uint8_t* out = reinterpret_cast<uint8_t*>(&out_[at]);
    const LONG fields[5] = {lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfOrientation,
                            lf.lfWeight};
    for (size_t i = 0; i < 5; ++i) put32(out + 4 * i, static_cast<uint32_t>(fields[i]));
    const uint8_t bytes[8] = {lf.lfItalic,  lf.lfUnderline,     lf.lfStrikeOut,
                              lf.lfCharSet, lf.lfOutPrecision,  lf.lfClipPrecision,
                              lf.lfQuality, lf.lfPitchAndFamily};
    std::memcpy(out + 20, bytes, 8);  // italic .. pitch and family, as they are
    // The face in UTF-16, at most 31 characters and a NUL.
    for (size_t i = 0; i < made.face.size() && i < LF_FACESIZE - 1; ++i)
      put16(out + 28 + 2 * i, windows1252CodePoint(static_cast<uint8_t>(made.face[i])));
    ++records_;
  }
  void selectObject(uint32_t slot) override {
    const Slot* o = table_.at(slot);
    if (o == nullptr) return;
    record(kEmrSelectObject, {slot + 1});
    if (o->kind == Kind::Font) selectedFont_ = slot;
  }
  void deleteObject(uint32_t slot) override {
    if (!table_.remove(slot)) return;
    record(kEmrDeleteObject, {slot + 1});
    if (selectedFont_ == slot) selectedFont_ = kNoFont;
  }
  void rectangle(int left, int top, int right, int bottom) override {
    // EMF's box is inclusive: the right and bottom edges one less, as
    // GDI records them (a WMF rectangle ends before them).
    const int x0 = std::min(left, right), x1 = std::max(left, right);
    const int y0 = std::min(top, bottom), y1 = std::max(top, bottom);
    record(kEmrRectangle, {u(x0), u(y0), u(x1 - 1), u(y1 - 1)});
  }
  void text(int x, int y, std::string_view bytes) override { text(x, y, 0, nullptr, bytes); }
  void extTextOut(int x, int y, UINT options, const TextBox* box, std::string_view bytes) override {
    text(x, y, options, box, bytes);
  }

  std::string finish() {
    record(kEmrEof, {0, 16, 20});
    uint8_t* h = reinterpret_cast<uint8_t*>(&out_[0]);
    std::memset(h, 0, kHeaderBytes);
    const uint32_t fields[] = {
        kEmrHeader,
        static_cast<uint32_t>(kHeaderBytes),
        0,  // Bounds in the reference device's pixels, inclusive
        0,
        static_cast<uint32_t>(xExt_ - 1),
        static_cast<uint32_t>(yExt_ - 1),
        0,  // Frame in 0.01 mm
        0,
        static_cast<uint32_t>(xExt_),
        static_cast<uint32_t>(yExt_),
        kSignature,
        0x00010000,
        static_cast<uint32_t>(out_.size()),
        records_,
        std::min<uint32_t>(highest_ + 1, 0xFFFF),  // Handles, 16 bits (and Reserved 0)
        0,                                         // nDescription
        0,                                         // offDescription
        0,                                         // nPalEntries
        // Device and Millimeters: a reference of 0.01 mm pixels, A4's size.
        210 * kReferencePixelsPerMm,
        297 * kReferencePixelsPerMm,
        210,
        297,
        0,  // cbPixelFormat, offPixelFormat, bOpenGL
        0,
        0,
        210 * 1000,  // Micrometers
        297 * 1000,
    };
    static_assert(sizeof fields == kHeaderBytes, "the header's fields fill its bytes");
    for (size_t i = 0; i < sizeof fields / 4; ++i) put32(h + 4 * i, fields[i]);
    return std::move(out_);
  }

 private:
  enum class Kind : uint8_t { Free, Pen, Brush, Font };
  struct Slot {
    Kind kind = Kind::Free;
    std::string face;
    bool bold = false, italic = false;
    int16_t height = 0, width = 0;
  };
  static constexpr uint32_t kNoFont = 0xFFFFFFFFu;

  void append32(uint32_t v) {
    uint8_t b[4];
    put32(b, v);
    out_.append(reinterpret_cast<const char*>(b), 4);
  }

  void record(uint32_t type, std::initializer_list<uint32_t> fields) {
    append32(type);
    append32(static_cast<uint32_t>(8 + 4 * fields.size()));
    for (uint32_t v : fields) append32(v);
    ++records_;
  }

  // The object into the lowest free slot, as the records number them; EMF's
  // handle, one higher, into *ih.  false when the table is full: the object
  // then has no slot, and nothing names it.
  bool add(Kind kind, Slot made, uint32_t* ih) {
    made.kind = kind;
    uint32_t slot = 0;
    if (!table_.add(std::move(made), &slot)) return false;
    highest_ = std::max(highest_, slot + 1);
    *ih = slot + 1;
    return true;
  }

  // The advances of the bytes in the font selected, in logical units.
  std::vector<uint32_t> advances(std::string_view bytes) const {
    std::vector<uint32_t> dx(bytes.size(), 0);
    const Slot* selected = table_.at(selectedFont_);
    if (selected == nullptr) return dx;
    const Slot& f = *selected;
    const std::shared_ptr<Typeface> face = typeface(f.face, f.bold, f.italic);
    const FontMetrics& m = face->metrics();
    const double cellPerEm = m.ascent + m.descent;
    const double em = cellHeightOf(f.height, 1, cellPerEm) / cellPerEm;
    // The glyphs' width against the em: a font width sets the average.
    const double wide =
        f.width != 0 && m.averageWidth > 0 ? std::abs(f.width) / m.averageWidth : em;
    for (size_t i = 0; i < bytes.size(); ++i)
      dx[i] = static_cast<uint32_t>(
          std::lround(face->glyph(static_cast<uint8_t>(bytes[i])).advance * wide));
    return dx;
  }

  void text(int x, int y, UINT options, const TextBox* rect, std::string_view bytes) {
    const size_t chars = bytes.size();
    const size_t stringBytes = (2 * chars + 3) / 4 * 4;
    const size_t size = 76 + stringBytes + 4 * chars;
    append32(kEmrExtTextOutW);
    append32(static_cast<uint32_t>(size));
    for (uint32_t v : {0u, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu}) append32(v);  // Bounds: none kept
    append32(kGmCompatible);
    // Logical units to 0.01 mm, the reference's pixel, signed as the axes.
    const auto ratio = [](int32_t viewport, int32_t window) {
      return window != 0 ? static_cast<float>(viewport) / static_cast<float>(window) : 1.0f;
    };
    for (const float scale : {ratio(viewportX_, windowX_), ratio(viewportY_, windowY_)}) {
      uint32_t bits;
      std::memcpy(&bits, &scale, 4);
      append32(bits);
    }
    append32(static_cast<uint32_t>(x));
    append32(static_cast<uint32_t>(y));
    append32(static_cast<uint32_t>(chars));
    append32(76);  // offString
    append32(options);
    if (rect != nullptr) {
      for (int v : {rect->left, rect->top, rect->right, rect->bottom}) append32(u(v));
    } else {
      for (int i = 0; i < 4; ++i) append32(0);
    }
    append32(static_cast<uint32_t>(76 + stringBytes));  // offDx
    const size_t at = out_.size();
    out_.append(stringBytes, '\0');
    for (size_t i = 0; i < chars; ++i)
      put16(reinterpret_cast<uint8_t*>(&out_[at + 2 * i]),
            windows1252CodePoint(static_cast<uint8_t>(bytes[i])));
    for (uint32_t d : advances(bytes)) append32(d);
    ++records_;
  }

  int32_t xExt_, yExt_;
  int32_t windowX_ = 1, windowY_ = 1;  // the mapping, for the text's scales
  int32_t viewportX_ = xExt_, viewportY_ = yExt_;
  std::string out_;
  uint32_t records_ = 0;
  ObjectTable<Slot> table_;
  uint32_t highest_ = 0;  // slots ever taken, for the header's count of handles
  uint32_t selectedFont_ = kNoFont;
};

}  // namespace

int writeEmf(const uint8_t* b, size_t n, int32_t xExt, int32_t yExt, Sink& out) {
  EmfWriter emf(xExt, yExt);
  readCheckedRecords(b, n, emf);
  const std::string bytes = emf.finish();
  return out.write(bytes.data(), bytes.size()) ? ZEP_RENDER_OK : ZEP_RENDER_EWRITE;
}

}  // namespace zepgdi
