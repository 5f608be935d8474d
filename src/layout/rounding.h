// The library's one rounding rule: to the nearest integer, halves to even.
#pragma once

#include <cstdint>

namespace zep {

// Rounds x to the nearest integer, an exact half to the even neighbour
// (0.5 -> 0, 1.5 -> 2, -2.5 -> -2).  Independent of the FPU rounding mode.
// x must be finite and within the range of int64_t.  Inline, as it runs
// once for every character of the interpretation line: a truncation, and
// the fraction it left (exact for every double) decides the step.
inline int64_t roundHalfEven(double x) {
  int64_t result = static_cast<int64_t>(x);  // toward zero
  const double fraction = x - static_cast<double>(result);
  if (fraction > 0.5 || (fraction == 0.5 && (result & 1) != 0)) ++result;
  if (fraction < -0.5 || (fraction == -0.5 && (result & 1) != 0)) --result;
  return result;
}

// The same rule for the quotient numerator / denominator of two integers
// (denominator > 0), exactly: the floor, then the remainder against half
// the denominator decides the step.  A quotient of integers needs no
// conversion to double and back.
inline int32_t roundQuotient(int32_t numerator, int32_t denominator) {
  int32_t below = numerator / denominator;  // toward zero
  int32_t rest = numerator % denominator;   // with the numerator's sign
  if (rest < 0) {
    --below;
    rest += denominator;
  }
  const int32_t toNext = denominator - rest;  // rest against the half: no doubling
  if (rest > toNext || (rest == toNext && (below & 1) != 0)) ++below;
  return below;
}

// The same rule for a value given in halves, twice/2, exactly in integers:
// an odd count of halves goes to the even neighbour.
inline int64_t roundHalves(int64_t twice) {
  const int64_t below = twice >> 1;  // floor, for negative counts too
  return below + (twice & below & 1);
}

}  // namespace zep
