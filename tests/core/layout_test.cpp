/*
 * Checks the arithmetic that turns a request into symbol dimensions: rounding the wide width,
 * snapping widths to device dots, adding up the elements, and deriving text bands, total height
 * and frame. The early tests call single functions with plain numbers; the later ones mostly go
 * from a record through readRequest and encodeMessage to measureSymbol, which needs the element
 * counts and both widths. Expected values are worked out by hand and sit close to rounding ties
 * and limits, where a change in precision or in the order of steps shows first.
 */
#include "layout/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../support/records.h"
#include "encode/encoder.h"

namespace {

// lRatio is in tenths, and 0 selects the default 2.5. The quotient is narrowed to float on purpose
// for these cases: 23 becomes slightly less than 2.3 and 29 slightly more than 2.9.
float ratioOf(int32_t lRatio) { return lRatio == 0 ? 2.5f : static_cast<float>(lRatio / 10.0); }

// The product must be held in more than single precision. 5 x 2.3f is just under 11.5 and gives
// 11; rounded to float first it would become 11.5 and go to 12.
TEST(Layout, WideWidth) {
  const struct {
    int16_t n;
    int32_t lRatio;
    int16_t w;
    const char* why;
  } cases[] = {
      {33, 25, 82, "82.5 to even"},
      {35, 25, 88, "87.5 to even"},
      {5, 23, 11, "2.3 in single precision lies below 2.3"},
      {5, 29, 15, "2.9 in single precision lies above 2.9"},
      {5, 25, 12, "12.5 to even"},
      {5, 27, 14, "13.5 to even"},
      {500, 30, 1500, "largest"},
      {1, 20, 2, "smallest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(zep::wideWidth(c.n, ratioOf(c.lRatio)), c.w);
  }
}

TEST(Layout, DeviceSnapping) {
  const struct {
    int16_t narrow;
    int32_t lRatio;
    int32_t dpi;
    int16_t n, w;
    const char* why;
  } cases[] = {
      {33, 25, 72, 35, 105, "d 0.935: one dot, three for wide"},
      {33, 25, 96, 26, 78, "d 1.247, just below 1.25"},
      {33, 25, 300, 34, 85, "whole dots"},
      {33, 25, 600, 34, 80, "8 and 19 dots: wide from unsnapped d"},
      {33, 25, 1200, 34, 83, "16 and 39 dots"},
      {10, 25, 300, 8, 24, "d 1.18: one dot, ratio 2.5 gives 3"},
      {10, 24, 300, 8, 16, "one dot, ratio below 2.5 gives 2"},
      {5, 25, 635, 4, 12, "d exactly 1.25 takes the whole-dots rule"},
      {5, 24, 635, 4, 12, "whole-dots rule also below ratio 2.5"},
      {7, 25, 508, 5, 15, "ratio x d just below 3.5 gives 3 dots"},
      {3, 25, 1016, 2, 6, "u 2.5: one dot rounds to even 2"},
      {3, 24, 1016, 2, 4, "u 2.5, ratio below 2.5"},
      {500, 30, 72, 494, 1517, "largest wide width"},
      {498, 25, 74, 515, 1236, "d 14.51: 15 and 36 dots; n leaves 1 to 500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const zep::Widths s = zep::snapWidths(c.narrow, ratioOf(c.lRatio), c.dpi);
    EXPECT_EQ(s.n, c.n);
    EXPECT_EQ(s.w, c.w);
  }
}

TEST(Layout, SnapResolution) {
  const struct {
    int orientation;
    int32_t dpiX, dpiY;
    int code;
    int32_t dpiXAfter;
    int16_t n;
    const char* why;
  } cases[] = {
      {0, 72, 0, CBE_OK, 72, 35, "72 accepted"},
      {0, 71, 600, CBE_RESOLUTION, 71, 0, "71 refused"},
      {2, 0, 600, CBE_RESOLUTION, 0, 0, "0 refused"},
      {0, -5, 600, CBE_RESOLUTION, -5, 0, "negative refused"},
      {1, 600, 72, CBE_OK, 72, 35, "odd orientation snaps at lDpiY and copies it"},
      {3, 300, 50, CBE_RESOLUTION, 50, 0, "copy made before the test"},
      {2, 600, 72, CBE_OK, 600, 34, "even orientation leaves the record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    BARCODEPARAMS p = zeptest::validParams();
    p.lFlags = CBF_DEVICESNAP;
    p.lOrient = c.orientation;
    p.lDpiX = c.dpiX;
    p.lDpiY = c.dpiY;
    zep::Request r;
    ASSERT_EQ(zep::readRequest(p, r), CBE_OK);
    zep::Widths widths{r.narrow, zep::wideWidth(r.narrow, r.ratio)};
    // The resolution used is what the call leaves in the caller's lDpiX.
    const int32_t dpi = zep::snapResolution(r.orientation, p.lDpiX, p.lDpiY);
    // Compared for refused rows too: orientation 3 with 300 and 50 yields 50, although
    // snapToDevice then refuses it as below 72.
    EXPECT_EQ(dpi, c.dpiXAfter);
    EXPECT_EQ(zep::snapToDevice(r, dpi, widths), c.code);
    // Refused rows carry 0 for n as a filler, so the width is compared only after success.
    if (c.code == CBE_OK) {
      EXPECT_EQ(widths.n, c.n);
    }
  }
}

TEST(Layout, SymbolWidthCountsEveryElement) {
  const zep::Widths widths{10, 25};
  // Four symbols, two of them wide ("1234").
  EXPECT_EQ(zep::symbolWidth(4, 2, widths), 10 + 25 + 10 + 25);
  EXPECT_EQ(zep::symbolWidth(0, 0, widths), 0);
  // A1B without quiet zones: each character has 2 wide elements of 8 except
  // A and B with 3.
  zep::Encoding e;
  ASSERT_EQ(zep::encodeMessage("A1B", {}, e), CBE_OK);
  const int32_t W = zep::symbolWidth(e.elementCount, e.wideCount, widths);
  // Each character counts 8 elements, its 7 bars and spaces and the gap after it, B included. The
  // sum is 250 for A and B plus 110 for the digit, 360 in all.
  EXPECT_EQ(W, (5 * 10 + 3 * 25) * 2 + 6 * 10 + 2 * 25);
  // Doubling both widths doubles the symbol.
  EXPECT_EQ(zep::symbolWidth(e.elementCount, e.wideCount, {20, 50}), 2 * W);
}

// Builds a request with the given flags and measures message.
struct Measured {
  // The tests read layout only where code is CBE_OK.
  int code;
  zep::Layout layout;
};

// Arguments left at 0 take the defaults readRequest applies, such as height 2540 and 10 points; a
// caption length of 0 means no caption. Widths are not snapped here, whatever the flags.
Measured measure(const std::string& message, uint32_t flags, int32_t lNarrow = 0,
                 int32_t lHeight = 0, int32_t lPoints = 0, int32_t lCaptionLen = 0,
                 int32_t lOrient = 0) {
  BARCODEPARAMS p = zeptest::validParams(message);
  p.lFlags = flags;
  p.lNarrow = lNarrow;
  p.lHeight = lHeight;
  p.lPoints = lPoints;
  p.lCaptionLen = lCaptionLen;
  p.lOrient = lOrient;
  zep::Request r;
  // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
  EXPECT_EQ(zep::readRequest(p, r), CBE_OK);
  zep::Encoding e;
  EXPECT_EQ(zep::encodeMessage(r.message, r.options, e), CBE_OK);
  Measured m;
  m.code = zep::measureSymbol(r, e.elementCount, e.wideCount,
                              {r.narrow, zep::wideWidth(r.narrow, r.ratio)}, m.layout);
  return m;
}

// Going from narrow 29 to 30 moves W by 1204, from 31886 to 33090, so this only brackets the
// limit; the next test hits it exactly.
TEST(Layout, WidthLimit) {
  // A and B have 5 narrow and 3 wide elements, the digit 5 has 6 and 2:
  // W = 2 (5n + 3w) + 98 (6n + 2w).
  const std::string message = "A" + std::string(98, '5') + "B";
  Measured m = measure(message, 0, 3);  // w 8 (7.5 to even): 78 + 3332
  ASSERT_EQ(m.code, CBE_OK);
  EXPECT_EQ(m.layout.W, 3410);
  EXPECT_EQ(measure(message, 0, 29).code, CBE_OK);       // w 72: 31886
  EXPECT_EQ(measure(message, 0, 30).code, CBE_TOOWIDE);  // w 75: 33090
}

TEST(Layout, WidthLimitIsInclusive) {
  zep::Request r;
  // The record only supplies a valid request; the element counts below are passed in directly and
  // do not come from its message.
  BARCODEPARAMS p = zeptest::validParams("AB");
  ASSERT_EQ(zep::readRequest(p, r), CBE_OK);
  zep::Layout layout;
  // 8191 wide elements of 4 units make 32764; one narrow unit more is too
  // wide.
  EXPECT_EQ(zep::measureSymbol(r, 8191, 8191, {1, 4}, layout), CBE_OK);
  EXPECT_EQ(layout.W, 32764);
  EXPECT_EQ(zep::measureSymbol(r, 8192, 8191, {1, 4}, layout), CBE_TOOWIDE);
}

TEST(Layout, TextHeightsBandsAndFrame) {
  // H is the bar height plus IB and CB. A band is 0 when its text is absent, yet textHeight is
  // still computed, as the CBF_NOTEXT rows show. With CBF_AUTOFONT the font size is ignored and
  // the height is divided by 6 and truncated: 20000 gives 3333, and two bands make H 26666.
  const struct {
    uint32_t flags;
    int32_t lNarrow, lHeight, lPoints, lCaptionLen, lOrient;
    int32_t textHeight, IB, CB, H;
    const char* why;
  } cases[] = {
      {0, 0, 0, 10, 0, 0, 353, 353, 0, 2540 + 353, "10 pt"},
      {0, 0, 0, 12, 0, 0, 423, 423, 0, 2540 + 423, "12 pt"},
      {0, 0, 0, 72, 0, 0, 2540, 2540, 0, 5080, "72 pt is one inch"},
      {0, 0, 0, 0, 0, 0, 353, 353, 0, 2893, "points default 10"},
      {CBF_AUTOFONT, 0, 2540, 500, 0, 0, 423, 423, 0, 2963, "automatic: h / 6"},
      {CBF_AUTOFONT, 0, 100, 0, 0, 0, 16, 16, 0, 116, "automatic, smallest bar"},
      {CBF_AUTOFONT, 0, 20000, 0, 4, 0, 3333, 3333, 3333, 26666, "automatic, truncated"},
      {CBF_NOTEXT, 0, 800, 10, 0, 0, 353, 0, 0, 800, "no text, no caption: H is h"},
      {0, 0, 800, 10, 5, 0, 353, 353, 353, 1506, "both bands"},
      {CBF_NOTEXT, 0, 800, 10, 5, 0, 353, 0, 353, 1153, "caption only"},
      {CBF_TEXTABOVE | CBF_CAPTIONBELOW, 0, 800, 10, 5, 0, 353, 353, 353, 1506,
       "placement changes no height"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    for (int32_t orient : {0, 1, 2, 3}) {
      Measured m =
          measure("A1234B", c.flags, c.lNarrow, c.lHeight, c.lPoints, c.lCaptionLen, orient);
      ASSERT_EQ(m.code, CBE_OK);
      EXPECT_EQ(m.layout.textHeight, c.textHeight);
      EXPECT_EQ(m.layout.IB, c.IB);
      EXPECT_EQ(m.layout.CB, c.CB);
      EXPECT_EQ(m.layout.H, c.H);
      // An odd orientation is a quarter turn, which swaps the frame's sides; the bands and H
      // themselves stay the same in all four orientations.
      const bool turned = orient % 2 == 1;
      EXPECT_EQ(m.layout.FW, turned ? c.H : m.layout.W) << "orientation " << orient;
      EXPECT_EQ(m.layout.FH, turned ? m.layout.W : c.H) << "orientation " << orient;
    }
  }
}

// 35.28 points times the font size, rounded: for every font size the text
// height lies within half a unit of the product, worked in double.
TEST(Layout, TextHeightForEveryFontSize) {
  zep::Request r;
  for (int16_t points = 1; points <= 1000; ++points) {
    r.points = points;
    const double product = 35.28 * points;
    const int32_t height = zep::textHeight(r);
    // The strict bound holds because 35.28 times a whole number has a fraction that is a multiple
    // of 0.04, so an exact half never occurs.
    ASSERT_LT(std::abs(height - product), 0.5) << points << " points";
  }
  r.points = 10;
  EXPECT_EQ(zep::textHeight(r), 353);
  r.points = 1000;
  EXPECT_EQ(zep::textHeight(r), 35280);
}

// Height and width share the code CBE_TOOWIDE. The same message passes at 900 points, so the
// refusals here come from the height: in the first case 100 + 2 x 35280 = 70660.
TEST(Layout, PictureTallerThanAMetafileHolds) {
  // 1000 pt text (35280) in both bands: H far above 32767.
  EXPECT_EQ(measure("A1B", 0, 0, 100, 1000, 3).code, CBE_TOOWIDE);
  // 900 pt (31752) alone with the smallest bar fits: 31852.
  Measured m = measure("A1B", 0, 0, 100, 900, 0);
  EXPECT_EQ(m.code, CBE_OK);
  EXPECT_EQ(m.layout.H, 31852);
  // 928 pt: 32739.84 -> 32740, plus 100 = 32840: too tall.
  EXPECT_EQ(measure("A1B", 0, 0, 100, 928, 0).code, CBE_TOOWIDE);
}

}  // namespace
