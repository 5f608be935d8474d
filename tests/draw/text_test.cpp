// The interpretation line, the caption and the text font.
#include "draw/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../support/live_objects.h"
#include "../support/picture.h"
#include "../support/records.h"
#include "draw/orientation.h"
#include "layout/rounding.h"

namespace zeptest {
namespace {

// Checks where the text of a symbol lands and in what font, first on the arithmetic alone and then
// on recorded metafiles. The placement tests compare slot widths, centres and turned positions
// with worked numbers. The recording tests draw a request to a handle, pull text and font records
// out of the parsed metafile in the order they were written, and compare them with the expected
// values. Positions compare by value, so one vector comparison covers a whole line.
struct At {
  int x, y;
  bool operator==(const At& o) const { return x == o.x && y == o.y; }
};

std::ostream& operator<<(std::ostream& out, const At& a) {
  return out << "(" << a.x << ", " << a.y << ")";
}

// Common measures: W 3000, n 33, q 10, h 800, text height 200, H 1200.
TEST(TextPlacement, SlotsOfTheExamples) {
  // The quiet zone is 10 n = 330 on each side: (3000 - 2 * 330) / 6 = 390, and the first centre is
  // 390 + 330 - 195 = 525.
  const int32_t quiet = 330;
  EXPECT_EQ(zep::slotWidth(3000, quiet, 6), 390);
  const std::vector<int> sixCentres = {525, 915, 1305, 1695, 2085, 2475};
  for (size_t j = 1; j <= 6; ++j) EXPECT_EQ(zep::slotCentre(j, 390, quiet), sixCentres[j - 1]);

  EXPECT_EQ(zep::slotWidth(3000, quiet, 4), 585) << "odd slot width";
  const std::vector<int> fourCentres = {622, 1208, 1792, 2378};  // 622.5 and 1792.5 to even
  for (size_t j = 1; j <= 4; ++j) EXPECT_EQ(zep::slotCentre(j, 585, quiet), fourCentres[j - 1]);

  EXPECT_EQ(zep::slotWidth(3000, 0, 4), 750) << "no quiet zones";
  EXPECT_EQ(zep::slotCentre(1, 750, 0), 375);
}

// The stepped centres against j S + q - S / 2 rounded in double precision
// (exact at these sizes), halves to even, for every slot of a line.
TEST(TextPlacement, SteppedCentresMatchTheFormula) {
  const struct {
    int32_t S, q;
    size_t L;
    const char* why;
  } cases[] = {
      {390, 330, 6, "even slot width: one step"},
      {585, 330, 4, "odd slot width from the examples: 622.5 down, 1208.5 up"},
      {3, 0, 9, "odd, first half rounds up: 1.5 to 2, 4.5 to 4"},
      {5, 0, 9, "odd, first half rounds down: 2.5 to 2, 7.5 to 8"},
      {1, 0, 101, "narrowest slot: 0.5 to 0, 1.5 to 2, ..."},
      {0, 40, 3, "no width: every centre at q"},
      {7, -13, 12, "negative quiet width"},
      {-5, 100, 12, "negative slot width"},
      {-6, -3, 12, "both negative, even"},
      {32763, 0, 1, "widest symbol, one odd slot"},
      {327, 12, 101, "longest line, odd width"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The steps alternate. For S 585 and q 330 the centres run 622, 1208, 1792, so the steps are
    // 586 and 584; a constant 585 would put the second centre at 1207.
    const zep::SlotSteps steps = zep::slotSteps(c.S, c.q);
    int64_t centre = steps.first;
    for (size_t j = 1; j <= c.L; ++j) {
      // Dividing by 2.0 keeps the half of an odd width; integer division would lose the ties this
      // test is about.
      const double x = static_cast<double>(j) * c.S + c.q - c.S / 2.0;
      ASSERT_EQ(centre, zep::roundHalfEven(x)) << "slot " << j;
      ASSERT_EQ(centre, zep::slotCentre(j, c.S, c.q)) << "slot " << j;
      centre += steps.steps[(j - 1) % 2];
    }
    // Compared with 0 and not with 1, because -5 % 2 is -1 in C++.
    const bool odd = c.S % 2 != 0;
    // Two steps span exactly two slots, 586 + 584 = 2 * 585, so rounding errors cannot add up
    // along a line. Either step may be the larger, hence the abs below.
    EXPECT_EQ(steps.steps[0] + steps.steps[1], 2 * c.S);
    EXPECT_EQ(std::abs(steps.steps[0] - steps.steps[1]), odd ? 2 : 0);
  }
}

TEST(TextPlacement, A12BInEveryOrientation) {
  const std::vector<int> x = {622, 1208, 1792, 2378};
  const int y0 = -1000;  // below the bars: -(h + caption band)
  const struct {
    int m;
    std::vector<At> characters;
    At caption;
  } cases[] = {
      {0, {{622, -1000}, {1208, -1000}, {1792, -1000}, {2378, -1000}}, {330, 0}},
      {1, {{200, -622}, {200, -1208}, {200, -1792}, {200, -2378}}, {1200, -330}},
      {2, {{2378, -200}, {1792, -200}, {1208, -200}, {622, -200}}, {2670, -1200}},
      {3, {{1000, -2378}, {1000, -1792}, {1000, -1208}, {1000, -622}}, {0, -2670}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m);
    // The upright point (622, -1000) becomes (1200 - 1000, -622) = (200, -622) in orientation 1,
    // (3000 - 622, 1000 - 1200) = (2378, -200) in 2 and (1000, 622 - 3000) = (1000, -2378) in 3.
    const zep::Orientation o(c.m, 3000, 1200);
    for (size_t j = 0; j < 4; ++j) {
      const zep::Point p = o.toFrame({x[j], y0});
      EXPECT_EQ((At{p.x, p.y}), c.characters[j]);
    }
    const zep::Point caption = o.toFrame({330, 0});
    EXPECT_EQ((At{caption.x, caption.y}), c.caption);
  }
}

// The record stores y before x, hence the swapped arguments. The result keeps record order, which
// the tests rely on to pair positions with characters.
std::vector<At> textPositions(const Wmf& wmf) {
  std::vector<At> out;
  for (const auto& r : wmf.all(kExtTextOut)) out.push_back({r.arg(1), r.arg(0)});
  return out;
}

// Argument 2 is the byte count and the text follows four fixed words. That offset holds for
// records without a rectangle, which would sit before the text. Using the stored length keeps
// embedded NULs.
std::vector<std::string> textStrings(const Wmf& wmf) {
  std::vector<std::string> out;
  for (const auto& r : wmf.all(kExtTextOut))
    out.push_back(r.bytes(4, static_cast<size_t>(r.arg(2))));
  return out;
}

class TextRecording : public LiveObjectsTest {};

TEST_F(TextRecording, OneCharacterPerSlotAndTheCaptionInOnePiece) {
  // A12B, n 33 (w 82), quiet zones of 10: W = 42 n + 10 w = 2206,
  // S = (2206 - 660) / 4 = 386.5 -> 386; centres 386 j + 330 - 193.
  // Text height 353, bar height 2540, caption above: H 3246.
  const std::vector<int> x = {523, 909, 1295, 1681};
  const int W = 2206, H = 3246, h = 2540, band = 353;
  const struct {
    uint32_t flags;
    int m;
    int y0;  // upright top of the line
    // Already turned, unlike y0: in orientation 3 the upright (330, -(H - band)) becomes (H -
    // band, 330 - W).
    At caption;
    const char* why;
  } cases[] = {
      {0, 0, -(h + band), {330, 0}, "line below, caption above"},
      {CBF_TEXTABOVE | CBF_CAPTIONBELOW, 0, 0, {330, -(H - band)}, "line above, caption below"},
      {CBF_TEXTABOVE, 0, -band, {330, 0}, "line above below the caption"},
      {0, 1, -(h + band), {H, -330}, "quarter turn"},
      {0, 2, -(h + band), {W - 330, -H}, "half turn"},
      {CBF_CAPTIONBELOW, 3, -h, {H - band, 330 - W}, "three quarters, caption below"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    BARCODEPARAMS p = validParams("A12B");
    p.lFlags = c.flags | CBF_QUIETZONE;
    p.lOrient = c.m;
    p.lCaptionLen = 3;
    // The count is explicit because the caption contains a NUL; the text must end by lCaptionLen,
    // not at a terminator.
    std::memcpy(p.achCaption, "x\0\xE9", 3);
    const Drawn d = drawToHandle(p);
    ASSERT_EQ(d.code, CBE_OK);
    ASSERT_TRUE(d.wmf.valid) << d.wmf.listing();
    // Expected characters go through the same Orientation class as the placement test, where
    // A12BInEveryOrientation pins its output to literals.
    const zep::Orientation o(c.m, W, H);
    std::vector<At> expected;
    for (int xj : x) {
      const zep::Point f = o.toFrame({xj, c.y0});
      expected.push_back({f.x, f.y});
    }
    // The caption's record follows the characters even when the caption lies above them, so it
    // goes last.
    expected.push_back(c.caption);
    EXPECT_EQ(textPositions(d.wmf), expected) << d.wmf.listing();
    EXPECT_EQ(textStrings(d.wmf),
              (std::vector<std::string>{"A", "1", "2", "B", std::string("x\0\xE9", 3)}));
    const auto aligns = d.wmf.all(kSetTextAlign);
    ASSERT_EQ(aligns.size(), 2u);
    EXPECT_EQ(aligns[0].words[0], 6) << "TA_CENTER | TA_TOP";
    EXPECT_EQ(aligns[1].words[0], 0) << "TA_LEFT | TA_TOP";
  }
}

TEST_F(TextRecording, OddSlotsRoundAlternatelyInEveryOrientation) {
  // n 12 (w 30), quiet zones of 10 (q 120), text height 353, bar height
  // 2540: H 2893, the line's top at -2540.  Centres S j + 120 - S / 2.
  const struct {
    const char* message;
    int W;
    // For A123B the slot width is cut to 139, and 5 * 139 = 695 leaves one of the 696 units over.
    // The first centre, 139 + 120 - 69.5 = 189.5, goes to 190.
    std::vector<int> x;
    const char* why;
  } cases[] = {
      {"A12B",
       804,
       {190, 332, 472, 614},
       "W = 42 n + 10 w, S = 564 / 4 = 141: 190.5, 331.5, 472.5, 613.5 to even"},
      {"A123B",
       936,
       {190, 328, 468, 606, 746},
       "W = 48 n + 12 w, S = 696 / 5 = 139.2 -> 139: 189.5 ... 745.5, an odd count"},
  };
  for (const auto& c : cases) {
    for (int m = 0; m < 4; ++m) {
      SCOPED_TRACE(std::string(c.why) + ", orientation " + std::to_string(m));
      BARCODEPARAMS p = validParams(c.message);
      p.lNarrow = 12;
      p.lFlags = CBF_QUIETZONE;
      p.lOrient = m;
      const Drawn d = drawToHandle(p);
      ASSERT_EQ(d.code, CBE_OK);
      const zep::Orientation o(m, c.W, 2893);
      std::vector<At> expected;
      for (int xj : c.x) {
        const zep::Point f = o.toFrame({xj, -2540});
        expected.push_back({f.x, f.y});
      }
      EXPECT_EQ(textPositions(d.wmf), expected) << d.wmf.listing();
    }
  }
}

TEST_F(TextRecording, InterpretationShowsCheckCharacterOnlyWhenAsked) {
  BARCODEPARAMS p = validParams("A37859B");
  p.lFlags = CBF_CHECKCHAR;
  Drawn d = drawToHandle(p);
  ASSERT_EQ(d.code, CBE_OK);
  EXPECT_EQ(textStrings(d.wmf), (std::vector<std::string>{"A", "3", "7", "8", "5", "9", "B"}));
  p.lFlags = CBF_CHECKCHAR | CBF_SHOWCHECK;
  d = drawToHandle(p);
  ASSERT_EQ(d.code, CBE_OK);
  // With + worth 15, A 16 and B 17, the message sums to 16 + 3 + 7 + 8 + 5 + 9 + 17 = 65. Reaching
  // the next multiple of 16, 80, takes 15, so the check character is +. It stands before the stop
  // character, at index 6.
  EXPECT_EQ(textStrings(d.wmf).at(6), "+");
}

TEST_F(TextRecording, NoTextStillSetsUpTheFont) {
  BARCODEPARAMS p = validParams("A1B");
  p.lFlags = CBF_NOTEXT;
  Drawn d = drawToHandle(p);
  ASSERT_EQ(d.code, CBE_OK);
  EXPECT_TRUE(d.wmf.all(kExtTextOut).empty());
  EXPECT_EQ(d.wmf.all(kSetTextAlign).size(), 1u);
  EXPECT_EQ(d.wmf.all(kSetTextColor).size(), 1u);
  EXPECT_EQ(d.wmf.all(kCreateFont).size(), 2u) << "text font, then the system font at close";

  // CBF_NOTEXT drops the interpretation line but not the caption. The length alone decides what is
  // written, so two zero bytes come out as text.
  p.lCaptionLen = 2;
  d = drawToHandle(p);
  ASSERT_EQ(d.code, CBE_OK);
  EXPECT_EQ(textStrings(d.wmf), (std::vector<std::string>{std::string(2, '\0')}));
}

struct FontFields {
  int16_t height, width, escapement, orientation, weight;
  uint8_t italic, underline, strikeout, charset, outPrecision, clipPrecision, quality, pitch;
  std::string face;  // up to the first NUL
};

// Expects a font record. Offsets count 16-bit words: five arguments fill words 0 to 4 and the
// eight single bytes words 5 to 8, so the 32-byte face starts at word 9.
FontFields fontOf(const WmfRecord& r) {
  FontFields f{};
  f.height = r.arg(0);
  f.width = r.arg(1);
  f.escapement = r.arg(2);
  f.orientation = r.arg(3);
  f.weight = r.arg(4);
  const std::string b = r.bytes(5, 8);
  f.italic = static_cast<uint8_t>(b[0]);
  f.underline = static_cast<uint8_t>(b[1]);
  f.strikeout = static_cast<uint8_t>(b[2]);
  f.charset = static_cast<uint8_t>(b[3]);
  f.outPrecision = static_cast<uint8_t>(b[4]);
  f.clipPrecision = static_cast<uint8_t>(b[5]);
  f.quality = static_cast<uint8_t>(b[6]);
  f.pitch = static_cast<uint8_t>(b[7]);
  f.face = r.bytes(9, 32).c_str();
  return f;
}

TEST_F(TextRecording, FontDescription) {
  // 10 points are 10 * 2540 / 72 = 352.8, so 353 hundredths of a millimetre. Automatic size turns
  // 2540 / 6 = 423.3 into 423 and makes the width 5 * 33 = 165; width 0 leaves the choice to the
  // font mapper.
  const struct {
    uint32_t flags;
    int m;
    int16_t height, width, weight;
    uint8_t italic, underline, strikeout;
    const char* why;
  } cases[] = {
      {0, 0, 353, 0, 400, 0, 0, 0, "10 pt, normal"},
      {CBF_AUTOFONT | CBF_BOLD, 3, 423, 165, 700, 0, 0, 0, "automatic size: h/6 and 5n"},
      {CBF_UNDERLINE, 1, 353, 0, 400, 0, 1, 0, "underline alone is not italic"},
      {CBF_ITALIC, 2, 353, 0, 400, 1, 0, 0, "italic alone has no underline"},
      {CBF_ITALIC | CBF_UNDERLINE | CBF_STRIKEOUT, 0, 353, 0, 400, 1, 1, 1, "all three"},
      {CBF_STRIKEOUT, 0, 353, 0, 400, 0, 0, 1, "strike-out alone"},
      {CBF_BOLD | CBF_STRIKEOUT, 2, 353, 0, 700, 0, 0, 1, "bold and struck out"},
      {CBF_BOLD | CBF_ITALIC | CBF_UNDERLINE | CBF_STRIKEOUT | CBF_AUTOFONT, 1, 423, 165, 700, 1, 1,
       1, "every style bit"},
      {CBF_NOTEXT | CBF_TEXTABOVE | CBF_CAPTIONBELOW | CBF_QUIETZONE | CBF_CHECKCHAR, 0, 353, 0,
       400, 0, 0, 0, "the bits below the style bits change no style"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    BARCODEPARAMS p = validParams("A1B");
    p.lFlags = c.flags;
    p.lOrient = c.m;
    const Drawn d = drawToHandle(p);
    ASSERT_EQ(d.code, CBE_OK);
    const auto fonts = d.wmf.all(kCreateFont);
    ASSERT_EQ(fonts.size(), 2u) << d.wmf.listing();
    const FontFields f = fontOf(fonts[0]);
    EXPECT_EQ(f.height, c.height);
    EXPECT_EQ(f.width, c.width);
    // Angles are in tenths of a degree, so orientation 3 gives 2700. Both must agree for the
    // characters to turn with their baseline.
    EXPECT_EQ(f.escapement, c.m * 900);
    EXPECT_EQ(f.orientation, c.m * 900);
    EXPECT_EQ(f.weight, c.weight);
    EXPECT_EQ(f.italic, c.italic);
    EXPECT_EQ(f.underline, c.underline);
    EXPECT_EQ(f.strikeout, c.strikeout);
    EXPECT_EQ(f.charset, 0);
    EXPECT_EQ(f.outPrecision, 0) << "the system font's";
    EXPECT_EQ(f.clipPrecision, 0x10) << "CLIP_LH_ANGLES";
    EXPECT_EQ(f.quality, 0);
    EXPECT_EQ(f.pitch, 0x22) << "the system font's";
    EXPECT_EQ(f.face, "Arial");
  }
}

TEST_F(TextRecording, EmptyFaceNameReplacesTheSystemFace) {
  BARCODEPARAMS p = validParams("A1B");
  // The text font shares some fields with the system font, but the face is replaced even by an
  // empty name: the first record must hold no name, not "System".
  std::memset(p.achFont, 0, sizeof p.achFont);
  const Drawn d = drawToHandle(p);
  ASSERT_EQ(d.code, CBE_OK);
  const auto fonts = d.wmf.all(kCreateFont);
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(fontOf(fonts[0]).face, "");
  EXPECT_EQ(fontOf(fonts[1]).face, "System") << "the system font selected back at close";
}

}  // namespace
}  // namespace zeptest
