// The library's one rounding rule: to the nearest integer, halves to even.
#pragma once

#include <cstdint>

namespace zep {

// Rounds x to the nearest integer, an exact half to the even neighbour
// (0.5 -> 0, 1.5 -> 2, -2.5 -> -2).  Independent of the FPU rounding mode.
// x must be finite and within the range of int64_t.
int64_t roundHalfEven(double x);

}  // namespace zep
