// Raster and vector devices: capabilities, mapping modes and saved states,
// the pixel rule of Rectangle at integer and fractional edges, the inside
// border, play-back against direct drawing, and text placement and turns.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "platform_test.h"
#include "support/temp_dir.h"

namespace zepgditest {
namespace {

constexpr DWORD kWhite = 0xFFFFFF;
constexpr COLORREF kRed = RGB(255, 0, 0);  // pixel 0xFF0000
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A raster device and its pixels (RGB of 0xAARRGGBB).
class Raster {
 public:
  Raster(int w, int h, int wMm = 0, int hMm = 0)
      : dc_(ZepCreateRasterDC(w, h, wMm > 0 ? wMm : w, hMm > 0 ? hMm : h, 0xFFFFFFFF)) {}
  ~Raster() { DeleteDC(dc_); }
  Raster(const Raster&) = delete;
  Raster& operator=(const Raster&) = delete;

  HDC dc() const { return dc_; }
  DWORD at(int x, int y) const {
    int w = 0, h = 0, stride = 0;
    const DWORD* p = ZepGetRasterPixels(dc_, &w, &h, &stride);
    return p[y * (stride / 4) + x] & 0xFFFFFF;
  }
  int width() const { return GetDeviceCaps(dc_, HORZRES); }
  int height() const { return GetDeviceCaps(dc_, VERTRES); }
  std::vector<DWORD> all() const {
    std::vector<DWORD> out;
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x) out.push_back(at(x, y));
    return out;
  }

  // Bounds of the pixels that are not white.
  struct Box {
    bool any = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive
  };
  Box ink() const {
    Box b;
    for (int y = 0; y < height(); ++y) {
      for (int x = 0; x < width(); ++x) {
        if (at(x, y) == kWhite) continue;
        if (!b.any) b = {true, x, y, x, y};
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
      }
    }
    return b;
  }

 private:
  HDC dc_;
};

class Devices : public PlatformTest {};

TEST_F(Devices, CapabilitiesReportTheSizes) {
  HDC raster = ZepCreateRasterDC(3000, 2000, 127, 254, 0xFFFFFFFF);
  zeptest::TempDir dir;
  HDC vector = ZepCreateVectorDC(ZEP_VECTOR_SVG, dir.file("a.svg").c_str(), 4025, 1500);
  HDC zero = ZepCreateRasterDC(0, 10, 0, 10, 0xFFFFFFFF);
  HDC recording = CreateMetaFileA(nullptr);
  const struct {
    HDC dc;
    int index;
    int value;
    const char* why;
  } cases[] = {
      {raster, HORZRES, 3000, "pixels"},
      {raster, VERTRES, 2000, "pixels"},
      {raster, HORZSIZE, 127, "millimetres"},
      {raster, VERTSIZE, 254, "millimetres"},
      {raster, LOGPIXELSX, 600, "3000 px over 5 in"},
      {raster, LOGPIXELSY, 200, "2000 px over 10 in"},
      {raster, TECHNOLOGY, DT_RASDISPLAY, "a raster"},
      {raster, 1234, 0, "an unknown index"},
      {vector, HORZSIZE, 41, "40.25 mm rounded up"},
      {vector, HORZRES, 4100, "exactly 100 units per mm"},
      {vector, VERTSIZE, 15, "15 mm"},
      {vector, VERTRES, 1500, "exactly 100 units per mm"},
      {vector, LOGPIXELSX, 2540, "0.01 mm units"},
      {zero, HORZRES, 0, "a zero width"},
      {zero, HORZSIZE, 0, "a zero width"},
      {zero, LOGPIXELSX, 0, "nothing to derive from"},
      {zero, VERTRES, 10, "the other size stays"},
      {recording, HORZRES, 0, "a recording has no size"},
      {recording, TECHNOLOGY, DT_METAFILE, "a recording"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(GetDeviceCaps(c.dc, c.index), c.value);
  }
  EXPECT_EQ(ZepCreateRasterDC(-1, 10, 1, 1, 0), 0u) << "negative size";
  EXPECT_EQ(ZepCreateRasterDC(40000, 10, 1, 1, 0), 0u) << "beyond cairo's surfaces";
  EXPECT_EQ(ZepCreateVectorDC(3, dir.file("b").c_str(), 10, 10), 0u) << "unknown kind";
  EXPECT_EQ(ZepCreateVectorDC(ZEP_VECTOR_PDF, nullptr, 10, 10), 0u) << "no path";
  DeleteDC(raster);
  DeleteDC(vector);
  DeleteDC(zero);
  DeleteDC(recording);
}

// Every pixel whose centre lies inside the mapped rectangle is painted:
// left and top edges in, right and bottom edges out.
TEST_F(Devices, RectanglePaintsPixelsWhoseCentreIsInside) {
  const struct {
    const char* why;
    std::function<void(HDC)> map;
    RECT logical;
    RECT painted;  // columns left..right-1, rows top..bottom-1
  } cases[] = {
      {"MM_TEXT, integer edges", [](HDC) {}, {2, 3, 7, 5}, {2, 3, 7, 5}},
      {"corners in the other order", [](HDC) {}, {7, 5, 2, 3}, {2, 3, 7, 5}},
      {"edges on pixel centres (2.5 .. 7.5)",
       [](HDC dc) {
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowExtEx(dc, 10, 10, nullptr);
         SetViewportExtEx(dc, 25, 25, nullptr);
       },
       {1, 1, 3, 3},
       {2, 2, 7, 7}},
      {"fractional edges (2.3 .. 9.2, 4.6 .. 11.5)",
       [](HDC dc) {
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowExtEx(dc, 10, 10, nullptr);
         SetViewportExtEx(dc, 23, 23, nullptr);
       },
       {1, 2, 4, 5},
       {2, 5, 9, 11}},
      {"y up: window y extent negative",
       [](HDC dc) {
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowExtEx(dc, 100, -100, nullptr);
         SetViewportExtEx(dc, 100, 100, nullptr);
       },
       {1, -2, 3, -4},
       {1, 2, 3, 4}},
      {"viewport origin",
       [](HDC dc) { SetViewportOrgEx(dc, 5, 7, nullptr); },
       {0, 0, 2, 2},
       {5, 7, 7, 9}},
      {"window origin",
       [](HDC dc) { SetWindowOrgEx(dc, 1, 1, nullptr); },
       {1, 1, 3, 3},
       {0, 0, 2, 2}},
      {"MM_ISOTROPIC keeps the smaller scale (2)",
       [](HDC dc) {
         SetMapMode(dc, MM_ISOTROPIC);
         SetWindowExtEx(dc, 10, 10, nullptr);
         SetViewportExtEx(dc, 40, 20, nullptr);
       },
       {0, 0, 5, 5},
       {0, 0, 10, 10}},
      {"MM_LOMETRIC at 1 px per mm: 0.1 px a unit, y up",
       [](HDC dc) { SetMapMode(dc, MM_LOMETRIC); },
       {0, 0, 100, -100},
       {0, 0, 10, 10}},
      {"window extent ignored in MM_TEXT",
       [](HDC dc) { SetWindowExtEx(dc, 10, 10, nullptr); },
       {1, 1, 3, 3},
       {1, 1, 3, 3}},
      {"an empty rectangle paints nothing", [](HDC) {}, {4, 4, 4, 9}, {0, 0, 0, 0}},
  };
  const LOGBRUSH red{BS_SOLID, kRed, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Raster r(20, 20);
    c.map(r.dc());
    HBRUSH brush = CreateBrushIndirect(&red);
    SelectObject(r.dc(), brush);
    SelectObject(r.dc(), GetStockObject(NULL_PEN));
    EXPECT_TRUE(
        Rectangle(r.dc(), c.logical.left, c.logical.top, c.logical.right, c.logical.bottom));
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        const bool inside = x >= c.painted.left && x < c.painted.right && y >= c.painted.top &&
                            y < c.painted.bottom;
        ASSERT_EQ(r.at(x, y), inside ? 0xFF0000u : kWhite) << "pixel " << x << "," << y;
      }
    }
    SelectObject(r.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
  }
}

// The pen's border lies inside the rectangle, as wide as the pen (at least
// one pixel), over the brush.
TEST_F(Devices, InsideFrameBorder) {
  const struct {
    const char* why;
    int penStyle, penWidth, scale;
    bool nullBrush;
    RECT rect;
    int border;  // expected border in pixels; -1: all pen colour
  } cases[] = {
      {"width 3", PS_INSIDEFRAME, 3, 1, false, {5, 5, 25, 20}, 3},
      {"width 0 draws one pixel", PS_INSIDEFRAME, 0, 1, false, {5, 5, 25, 20}, 1},
      {"width scales with the mapping", PS_INSIDEFRAME, 2, 2, false, {2, 2, 12, 10}, 4},
      {"a solid pen also stays inside", PS_SOLID, 2, 1, false, {5, 5, 25, 20}, 2},
      {"NULL_BRUSH leaves the inside", PS_INSIDEFRAME, 2, 1, true, {5, 5, 25, 20}, 2},
      {"narrower than two borders: all pen", PS_INSIDEFRAME, 3, 1, false, {5, 5, 10, 20}, -1},
  };
  const LOGBRUSH red{BS_SOLID, kRed, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Raster r(30, 30);
    SetMapMode(r.dc(), MM_ANISOTROPIC);
    SetViewportExtEx(r.dc(), c.scale, c.scale, nullptr);
    HPEN pen = CreatePen(c.penStyle, c.penWidth, kBlue);
    HBRUSH brush = CreateBrushIndirect(&red);
    SelectObject(r.dc(), pen);
    SelectObject(r.dc(), c.nullBrush ? GetStockObject(NULL_BRUSH) : brush);
    Rectangle(r.dc(), c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
    const int x0 = c.rect.left * c.scale, x1 = c.rect.right * c.scale;
    const int y0 = c.rect.top * c.scale, y1 = c.rect.bottom * c.scale;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 30; ++x) {
        DWORD expected = kWhite;
        if (x >= x0 && x < x1 && y >= y0 && y < y1) {
          const bool edge = c.border < 0 || x < x0 + c.border || x >= x1 - c.border ||
                            y < y0 + c.border || y >= y1 - c.border;
          expected = edge ? 0x0000FFu : (c.nullBrush ? kWhite : 0xFF0000u);
        }
        ASSERT_EQ(r.at(x, y), expected) << "pixel " << x << "," << y;
      }
    }
    DeleteDC(r.dc());  // releases the selections before the objects go
    DeleteObject(pen);
    DeleteObject(brush);
  }
}

// Recording a drawing and playing it gives the pixels of drawing it
// straight into the device.
TEST_F(Devices, PlayBackDrawsWhatDirectDrawingDraws) {
  const auto draw = [](HDC dc) {
    const LOGBRUSH red{BS_SOLID, kRed, 0}, blue{BS_SOLID, kBlue, 0};
    HBRUSH a = CreateBrushIndirect(&red);
    HBRUSH b = CreateBrushIndirect(&blue);
    HPEN pen = CreatePen(PS_INSIDEFRAME, 1, kRed);
    SetWindowExtEx(dc, 3000, -1200, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, b);
    Rectangle(dc, 0, 0, 3000, -1200);
    SelectObject(dc, pen);
    SelectObject(dc, a);
    for (int i = 0; i < 20; ++i) Rectangle(dc, 100 + i * 137, -100, 150 + i * 137 + i, -1000);
    SaveDC(dc);
    SelectObject(dc, b);
    RestoreDC(dc, -1);
    Rectangle(dc, 2900, -1100, 2990, -1190);  // drawn with a, restored
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(pen);
  };
  const auto frame = [](HDC dc) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportOrgEx(dc, 7, 5, nullptr);
    SetViewportExtEx(dc, 283, 113, nullptr);
  };
  Raster played(300, 130), direct(300, 130);
  HDC rec = CreateMetaFileA(nullptr);
  draw(rec);
  HMETAFILE mf = CloseMetaFile(rec);
  frame(played.dc());
  EXPECT_TRUE(PlayMetaFile(played.dc(), mf));
  frame(direct.dc());
  draw(direct.dc());
  EXPECT_EQ(played.all(), direct.all());
  EXPECT_EQ(played.at(6, 4), kWhite) << "outside the viewport";
  EXPECT_EQ(played.at(7, 5), 0x0000FFu) << "the frame's corner";
  EXPECT_EQ(played.at(289, 117), 0x0000FFu) << "the frame's far corner, inside";
  EXPECT_EQ(played.at(290, 118), kWhite) << "just outside it";
  DeleteMetaFile(mf);
}

// A metafile can set the mapping itself; the player follows it.
TEST_F(Devices, PlayerFollowsMappingRecords) {
  const LOGBRUSH red{BS_SOLID, kRed, 0};
  HDC rec = CreateMetaFileA(nullptr);
  HBRUSH brush = CreateBrushIndirect(&red);
  SetMapMode(rec, MM_ANISOTROPIC);
  SetWindowExtEx(rec, 10, 10, nullptr);
  SetViewportExtEx(rec, 20, 20, nullptr);
  SetViewportOrgEx(rec, 3, 4, nullptr);
  SelectObject(rec, GetStockObject(NULL_PEN));
  SelectObject(rec, brush);
  Rectangle(rec, 1, 1, 3, 2);  // device 5..9 by 6..8
  SelectObject(rec, GetStockObject(WHITE_BRUSH));
  HMETAFILE mf = CloseMetaFile(rec);
  DeleteObject(brush);
  Raster r(20, 20);
  ASSERT_TRUE(PlayMetaFile(r.dc(), mf));
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 5 && x < 9 && y >= 6 && y < 8;
      ASSERT_EQ(r.at(x, y), inside ? 0xFF0000u : kWhite) << x << "," << y;
    }
  }
  DeleteMetaFile(mf);
}

// META_TEXTOUT (count, string, y, x), which other producers write, draws
// what META_EXTTEXTOUT draws.
TEST_F(Devices, PlayerDrawsOldTextRecords) {
  const auto metafile = [](const Bytes& record) {
    Bytes b = {1, 0, 9, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    b.insert(b.end(), record.begin(), record.end());
    const uint8_t eof[] = {3, 0, 0, 0, 0, 0};
    b.insert(b.end(), eof, eof + 6);
    setDword(b, 6, static_cast<uint32_t>(b.size() / 2));
    return SetMetaFileBitsEx(static_cast<UINT>(b.size()), b.data());
  };
  // "Hi" at x 5, y 6.
  HMETAFILE old = metafile({7, 0, 0, 0, 0x21, 0x05, 2, 0, 'H', 'i', 6, 0, 5, 0});
  HMETAFILE ext = metafile({8, 0, 0, 0, 0x32, 0x0A, 6, 0, 5, 0, 2, 0, 0, 0, 'H', 'i'});
  ASSERT_NE(old, 0u);
  ASSERT_NE(ext, 0u);
  Raster a(60, 40), b(60, 40);
  EXPECT_TRUE(PlayMetaFile(a.dc(), old));
  EXPECT_TRUE(PlayMetaFile(b.dc(), ext));
  EXPECT_TRUE(a.ink().any) << "something was drawn";
  EXPECT_EQ(a.all(), b.all());
  EXPECT_GE(a.ink().x0, 5);
  EXPECT_GE(a.ink().y0, 6);
  DeleteMetaFile(old);
  DeleteMetaFile(ext);
}

TEST_F(Devices, SavedStatesByLevel) {
  Raster r(10, 10);
  HDC dc = r.dc();
  EXPECT_EQ(SaveDC(dc), 1);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetBkColor(dc, 0x111111);
  EXPECT_EQ(SaveDC(dc), 2);
  SetMapMode(dc, MM_LOMETRIC);
  SetBkColor(dc, 0x222222);
  EXPECT_EQ(SaveDC(dc), 3);
  SetBkColor(dc, 0x333333);
  EXPECT_TRUE(RestoreDC(dc, -1)) << "back to the third state";
  EXPECT_EQ(SetBkColor(dc, 0x999999), 0x222222u);
  EXPECT_EQ(SaveDC(dc), 3) << "depth 2 again";
  EXPECT_TRUE(RestoreDC(dc, 2)) << "an absolute level";
  EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_ANISOTROPIC);
  EXPECT_EQ(SetBkColor(dc, 0x999999), 0x111111u);
  EXPECT_FALSE(RestoreDC(dc, 2)) << "level 2 is gone";
  EXPECT_FALSE(RestoreDC(dc, 0));
  EXPECT_FALSE(RestoreDC(dc, -2)) << "only one state left";
  EXPECT_TRUE(RestoreDC(dc, 1));
  EXPECT_EQ(SetBkColor(dc, 0), 0xFFFFFFu) << "the first state: the default colour";
  EXPECT_FALSE(RestoreDC(dc, -1)) << "nothing saved";
}

// Selections live in saved states too: an object deleted meanwhile comes
// back with RestoreDC and goes when the device does.
TEST_F(Devices, RestoredSelectionsSurviveDeletion) {
  Raster r(10, 10);
  const LOGBRUSH red{BS_SOLID, kRed, 0};
  HBRUSH brush = CreateBrushIndirect(&red);
  SelectObject(r.dc(), brush);
  SelectObject(r.dc(), GetStockObject(NULL_PEN));
  SaveDC(r.dc());
  SelectObject(r.dc(), GetStockObject(BLACK_BRUSH));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_BRUSH), 1u) << "kept by the saved state";
  RestoreDC(r.dc(), -1);
  Rectangle(r.dc(), 0, 0, 2, 2);
  EXPECT_EQ(r.at(1, 1), 0xFF0000u) << "the restored brush paints";
  SelectObject(r.dc(), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(ZepCountLiveObjects(ZEP_OBJ_BRUSH), 0u);
}

TEST_F(Devices, ExtentsNeedAScalableModeAndAreNeverZero) {
  Raster r(10, 10);
  SIZE previous{};
  EXPECT_TRUE(SetViewportExtEx(r.dc(), 5, 5, &previous)) << "ignored in MM_TEXT";
  EXPECT_EQ(previous.cx, 1);
  SetMapMode(r.dc(), MM_ANISOTROPIC);
  EXPECT_FALSE(SetViewportExtEx(r.dc(), 0, 5, nullptr));
  EXPECT_FALSE(SetWindowExtEx(r.dc(), 5, 0, nullptr));
  EXPECT_TRUE(SetWindowExtEx(r.dc(), 5, 6, nullptr));
  EXPECT_TRUE(SetWindowExtEx(r.dc(), 1, 1, &previous));
  EXPECT_EQ(previous.cx, 5);
  EXPECT_EQ(previous.cy, 6);
  EXPECT_EQ(SetMapMode(r.dc(), 0), 0) << "not a mode";
  EXPECT_EQ(SetMapMode(r.dc(), 9), 0) << "not a mode";
}

TEST_F(Devices, VectorDocumentsAndPngs) {
  zeptest::TempDir dir;
  const std::string svg = dir.file("a.svg"), pdf = dir.file("a.pdf"), png = dir.file("a.png");
  for (const auto& [kind, name, magic] :
       {std::tuple<int, std::string, std::string>{ZEP_VECTOR_SVG, svg, "<?xml"},
        {ZEP_VECTOR_PDF, pdf, "%PDF"}}) {
    SCOPED_TRACE(name);
    HDC dc = ZepCreateVectorDC(kind, name.c_str(), 2000, 1000);
    ASSERT_NE(dc, 0u);
    Rectangle(dc, 10, 10, 1000, 500);
    EXPECT_EQ(ZepGetRasterPixels(dc, nullptr, nullptr, nullptr), nullptr);
    EXPECT_FALSE(ZepWriteRasterPng(dc, png.c_str()));
    EXPECT_TRUE(DeleteDC(dc)) << "the document is written";
    const Bytes b = zeptest::readFile(name);
    ASSERT_GE(b.size(), magic.size());
    EXPECT_EQ(std::string(b.begin(), b.begin() + static_cast<long>(magic.size())), magic);
  }
  const std::string svgText = [&] {
    const Bytes b = zeptest::readFile(svg);
    return std::string(b.begin(), b.end());
  }();
  EXPECT_NE(svgText.find("width=\"56.69"), std::string::npos) << "20 mm is 56.69 pt:\n"
                                                              << svgText.substr(0, 300);

  HDC lost = ZepCreateVectorDC(ZEP_VECTOR_PDF, dir.file("no/such/folder.pdf").c_str(), 100, 100);
  ASSERT_NE(lost, 0u);
  EXPECT_FALSE(DeleteDC(lost)) << "the document could not be written";

  HDC raster = ZepCreateRasterDC(3, 2, 1, 1, 0xFF00FF00);
  EXPECT_TRUE(ZepWriteRasterPng(raster, png.c_str()));
  const Bytes b = zeptest::readFile(png);
  ASSERT_GE(b.size(), 8u);
  EXPECT_EQ(b[1], 'P');
  EXPECT_EQ(b[2], 'N');
  EXPECT_EQ(b[3], 'G');
  int w = 0, h = 0, stride = 0;
  const DWORD* p = ZepGetRasterPixels(raster, &w, &h, &stride);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_GE(stride, 12);
  EXPECT_EQ(p[0], 0xFF00FF00u) << "the fill, opaque";
  DeleteDC(raster);
}

// ---- Text ---------------------------------------------------------------

LOGFONTA font(LONG height, LONG escapement, BYTE clip) {
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = height;
  lf.lfEscapement = lf.lfOrientation = escapement;
  lf.lfWeight = FW_NORMAL;
  lf.lfClipPrecision = clip;
  std::memcpy(lf.lfFaceName, "Liberation Sans", 15);
  return lf;
}

// Draws text at (x, y) with the font and returns the ink's bounds.
Raster::Box textInk(Raster& r, const LOGFONTA& lf, int x, int y, const char* text,
                    UINT align = TA_LEFT | TA_TOP) {
  HFONT f = CreateFontIndirectA(&lf);
  SelectObject(r.dc(), f);
  SetTextAlign(r.dc(), align);
  SetTextColor(r.dc(), kRed);
  SetBkMode(r.dc(), TRANSPARENT);
  EXPECT_TRUE(TextOutA(r.dc(), x, y, text, static_cast<int>(std::strlen(text))));
  SelectObject(r.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  return r.ink();
}

// Where the ink of a turned text lies around its anchor (the top left of
// the cell before the turn), as displayed.
enum Side { kRightBelow, kLeftBelow, kLeftAbove, kRightAbove };

TEST_F(Devices, TextTurns) {
  const auto yUp = [](HDC dc) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 200, -200, nullptr);
    SetViewportExtEx(dc, 200, 200, nullptr);
    SetWindowOrgEx(dc, -100, 100, nullptr);  // logical (0, 0) at the centre
  };
  const auto yDown = [](HDC dc) { SetViewportOrgEx(dc, 100, 100, nullptr); };
  const struct {
    const char* why;
    std::function<void(HDC)> frame;
    LONG escapement;
    BYTE clip;
    Side side;
    bool runsAcross;  // along x as displayed
  } cases[] = {
      {"y up, upright", yUp, 0, CLIP_LH_ANGLES, kRightBelow, true},
      {"y up, 900: clockwise, running down, tops to the right", yUp, 900, CLIP_LH_ANGLES,
       kLeftBelow, false},
      {"y up, 1800: upside down", yUp, 1800, CLIP_LH_ANGLES, kLeftAbove, true},
      {"y up, 2700: running up, tops to the left", yUp, 2700, CLIP_LH_ANGLES, kRightAbove, false},
      {"y down, 900 with CLIP_LH_ANGLES: counter-clockwise", yDown, 900, CLIP_LH_ANGLES,
       kRightAbove, false},
      {"y down, 2700 with CLIP_LH_ANGLES", yDown, 2700, CLIP_LH_ANGLES, kLeftBelow, false},
      {"y up, 900 without CLIP_LH_ANGLES: counter-clockwise", yUp, 900, 0, kRightAbove, false},
      {"y down, 900 without CLIP_LH_ANGLES", yDown, 900, 0, kRightAbove, false},
      {"850 rounds to a quarter turn", yUp, 850, CLIP_LH_ANGLES, kLeftBelow, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Raster r(200, 200);
    c.frame(r.dc());
    const Raster::Box ink = textInk(r, font(30, c.escapement, c.clip), 0, 0, "HHHH");
    ASSERT_TRUE(ink.any);
    const bool right = c.side == kRightBelow || c.side == kRightAbove;
    const bool below = c.side == kRightBelow || c.side == kLeftBelow;
    // The anchor is device pixel (100, 100); allow a pixel of rounding.
    if (right)
      EXPECT_GE(ink.x0, 99);
    else
      EXPECT_LE(ink.x1, 100);
    if (below)
      EXPECT_GE(ink.y0, 99);
    else
      EXPECT_LE(ink.y1, 100);
    const int across = ink.x1 - ink.x0, down = ink.y1 - ink.y0;
    if (c.runsAcross)
      EXPECT_GT(across, down);
    else
      EXPECT_GT(down, across);
  }
}

// lfHeight is the cell height in logical units (negative: the em), mapped
// through the y scale; TA_CENTER centres the text on its point.
TEST_F(Devices, TextSizeAndAnchor) {
  const auto heightAt = [](int scale, LONG lfHeight) {
    Raster r(300, 300);
    SetMapMode(r.dc(), MM_ANISOTROPIC);
    SetViewportExtEx(r.dc(), scale, scale, nullptr);
    const Raster::Box ink = textInk(r, font(lfHeight, 0, CLIP_LH_ANGLES), 10, 10, "H");
    return ink.any ? ink.y1 - ink.y0 + 1 : 0;
  };
  const int one = heightAt(1, 40), two = heightAt(2, 40);
  EXPECT_GT(one, 20) << "a capital of a 40-unit cell";
  EXPECT_LT(one, 40) << "inside the cell";
  EXPECT_NEAR(two, 2 * one, 2) << "twice the scale, twice the ink";
  EXPECT_GT(heightAt(1, -40), one) << "an em of 40 is larger than a cell of 40";

  Raster r(300, 100);
  const Raster::Box centred = textInk(r, font(40, 0, 0), 150, 20, "HHHHH", TA_CENTER | TA_TOP);
  ASSERT_TRUE(centred.any);
  EXPECT_NEAR((centred.x0 + centred.x1) / 2.0, 150, 2);
  EXPECT_GE(centred.y0, 20) << "hangs from the top";
  EXPECT_EQ(r.at((centred.x0 + centred.x1) / 2, (centred.y0 + centred.y1) / 2), 0xFF0000u)
      << "in the text colour";
}

}  // namespace
}  // namespace zepgditest
