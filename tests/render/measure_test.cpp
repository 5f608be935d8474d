// ZepMeasureTextA against what the devices draw: a text's ink on a raster
// lies within its measured advance, and the width follows the font's
// height, its width and the text as the devices' rules say.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zepgdi.h"
#include "zepgdi_render.h"

namespace {

LOGFONTA fontOf(LONG height, LONG width = 0, const char* face = "Liberation Sans") {
  LOGFONTA f{};
  f.lfHeight = height;
  f.lfWidth = width;
  std::strncpy(f.lfFaceName, face, LF_FACESIZE - 1);
  return f;
}

double measure(const LOGFONTA& f, const std::string& text) {
  double width = -1;
  EXPECT_EQ(ZepMeasureTextA(&f, text.data(), text.size(), &width), ZEP_RENDER_OK);
  return width;
}

// The rightmost inked column of text drawn left-aligned at x 0 on a raster
// of one pixel a logical unit, wider than the text.
int inkRight(const LOGFONTA& f, const std::string& text, int width, int height) {
  HDC dc = ZepCreateRasterDC(width, height, width, height, 0xFFFFFFFF);
  EXPECT_NE(dc, 0u);
  const HFONT font = CreateFontIndirectA(&f);
  const HGDIOBJ old = SelectObject(dc, font);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  SetTextColor(dc, 0);
  TextOutA(dc, 0, 0, text.data(), static_cast<int>(text.size()));
  SelectObject(dc, old);
  DeleteObject(font);
  int w = 0, h = 0, stride = 0;
  const DWORD* pixels = ZepGetRasterPixels(dc, &w, &h, &stride);
  int right = -1;
  for (int y = 0; pixels != nullptr && y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((pixels[static_cast<size_t>(y) * static_cast<size_t>(stride / 4) + x] & 0xFF) < 0x80 &&
          x > right)
        right = x;
  DeleteDC(dc);
  return right;
}

TEST(MeasureText, TheInkLiesWithinTheAdvance) {
  const LOGFONTA f = fontOf(200);
  for (const std::string text : {"Library card of the city", "HH", "1234567890"}) {
    SCOPED_TRACE(text);
    const double width = measure(f, text);
    const int right = inkRight(f, text, static_cast<int>(width) + 400, 260);
    ASSERT_GT(right, 0);
    // The last glyph's right side bearing is all that lies between: under a
    // tenth of the em (200 / 1.117 units here, the cell being the height).
    EXPECT_LE(right, width + 1);
    EXPECT_GE(right, width - 0.1 * 200);
  }
}

TEST(MeasureText, TheWidthFollowsTheFont) {
  const double one = measure(fontOf(200), "Card");
  EXPECT_GT(one, 0);
  EXPECT_NEAR(measure(fontOf(200), "CardCard"), 2 * one, 1e-9) << "advances add up";
  EXPECT_NEAR(measure(fontOf(400), "Card"), 2 * one, 1e-9) << "twice the cell, twice the width";
  // A negative height is the em's, the cell less its internal leading:
  // Liberation Sans's cell is (usWinAscent 1854 + usWinDescent 434) / 2048
  // ems.
  EXPECT_NEAR(measure(fontOf(-200), "Card"), (1854.0 + 434) / 2048 * one, 1e-9);
  // An average width of its own scales the advances.
  EXPECT_NEAR(measure(fontOf(200, 80), "Card") / measure(fontOf(200, 40), "Card"), 2, 1e-9);
  EXPECT_EQ(measure(fontOf(200), ""), 0);
  double width = 0;
  EXPECT_EQ(ZepMeasureTextA(nullptr, "x", 1, &width), ZEP_RENDER_EARGUMENT);
  const LOGFONTA f = fontOf(200);
  EXPECT_EQ(ZepMeasureTextA(&f, nullptr, 1, &width), ZEP_RENDER_EARGUMENT);
  EXPECT_EQ(ZepMeasureTextA(&f, "x", 1, nullptr), ZEP_RENDER_EARGUMENT);
}

}  // namespace
