#include "layout/rounding.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  double x;
  int64_t expected;
  const char* why;
};

TEST(RoundHalfEven, NearestWithHalvesToEven) {
  const Case cases[] = {
      {0.5, 0, "half below an even integer goes down"},
      {1.5, 2, "half below an odd integer goes up"},
      {2.5, 2, "to even"},
      {82.5, 82, "wide width of 33 x 2.5"},
      {87.5, 88, "wide width of 35 x 2.5"},
      {-0.5, 0, "negative half to even zero"},
      {-1.5, -2, "negative half to even"},
      {-2.5, -2, "negative half to even, upward"},
      {0.49999999999999994, 0, "largest double below a half"},
      {2.5000000000000004, 3, "just above a half"},
      {-25.3999996185, -25, "negative, not a half"},
      {101.5999985, 102, "positive, not a half"},
      {4503599627370497.0, 4503599627370497, "large odd integer stays"},
      {2.75, 3, "beyond a half goes up"},
      {-2.75, -3, "negative beyond a half goes away from zero"},
      {-3.25, -3, "negative short of a half goes toward zero"},
      {-0.0, 0, "negative zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(zep::roundHalfEven(c.x), c.expected) << c.x;
  }
}

TEST(RoundHalves, HalvesToEvenInIntegers) {
  struct Halves {
    int64_t twice;
    int64_t expected;
    const char* why;
  };
  const Halves cases[] = {
      {4, 2, "whole"},        {5, 2, "2.5 to even 2"},    {7, 4, "3.5 to even 4"},
      {1, 0, "0.5 to 0"},     {-1, 0, "-0.5 to 0"},       {-3, -2, "-1.5 to -2"},
      {-5, -2, "-2.5 to -2"}, {-6, -3, "whole negative"}, {1169, 584, "584.5 to even 584"},
  };
  for (const Halves& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(zep::roundHalves(c.twice), c.expected);
    EXPECT_EQ(zep::roundHalves(c.twice), zep::roundHalfEven(static_cast<double>(c.twice) / 2));
  }
}

}  // namespace
