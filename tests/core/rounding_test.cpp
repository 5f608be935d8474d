/*
 * Pins down three rounding functions that send an exact half to its even neighbour: one takes a
 * double, one a count of halves, one a numerator and a denominator. Tables of chosen values fix
 * the results, signs and edge cases. The two integer functions are also compared with
 * roundHalfEven, so a fault there can show up in their tests too.
 */
#include "layout/rounding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  double x;
  int64_t expected;
  const char* why;
};

TEST(RoundHalfEven, NearestWithHalvesToEven) {
  // Two rows defeat the shortcut of adding 0.5 and taking the floor. For 0.49999999999999994 the
  // sum rounds up to 1.0 and would give 1. At 4503599627370497, which is 2^52 + 1, doubles have no
  // fraction bits, so the sum would become the next even integer.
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
    // Double the value to be rounded, so 5 stands for 2.5.
    int64_t twice;
    int64_t expected;
    const char* why;
  };
  // Negative odd values matter because C++ division truncates toward zero: -3 / 2 is -1, but -1.5
  // must give -2.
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

namespace {

TEST(RoundQuotient, HalvesToEvenInIntegers) {
  struct Quotient {
    int32_t numerator, denominator;
    int32_t expected;
    const char* why;
  };
  // With an odd denominator such as 101 no quotient is an exact half, so the tie rule never
  // applies there. The -49, -50 and -51 rows surround a tie on the negative side.
  const Quotient cases[] = {
      {50, 100, 0, "0.5 to 0"},
      {150, 100, 2, "1.5 to 2"},
      {250, 100, 2, "2.5 to 2: n 10, lReduce 25"},
      {-150, 100, -2, "-1.5 to -2: n 10, lReduce -15"},
      {-250, 100, -2, "-2.5 to -2"},
      {-50, 100, 0, "-0.5 to 0"},
      {-51, 100, -1, "just beyond -0.5"},
      {-49, 100, 0, "just short of -0.5"},
      {99, 100, 1, "n 1, lReduce 99"},
      {35280, 100, 353, "10 points: 352.8"},
      {2340, 6, 390, "a whole slot width"},
      {2340, 4, 585, "585 exactly"},
      {2341, 2, 1170, "1170.5 to even"},
      {2343, 2, 1172, "1171.5 to even"},
      {7, 101, 0, "small over a large odd denominator"},
      {0, 7, 0, "zero"},
      {-7, 7, -1, "a negative whole"},
  };
  for (const Quotient& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(zep::roundQuotient(c.numerator, c.denominator), c.expected);
  }
}

// A quotient of integers rounds as its double does, where the double is
// exact enough to tell a half: small numerators of either sign over
// the denominators the library divides by.
TEST(RoundQuotient, AgreesWithTheRoundedDouble) {
  for (int32_t denominator : {1, 2, 3, 4, 7, 10, 100, 101}) {
    for (int32_t numerator = -1000; numerator <= 1000; ++numerator) {
      SCOPED_TRACE(std::to_string(numerator) + " / " + std::to_string(denominator));
      // A quotient that is not a half lies at least 1/202 away from one here, far more than the
      // error of a double. The assertion stops at the first mismatch.
      ASSERT_EQ(zep::roundQuotient(numerator, denominator),
                zep::roundHalfEven(static_cast<double>(numerator) / denominator));
    }
  }
}

}  // namespace
