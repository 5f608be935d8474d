/*
 * Floors x first, so the fraction is never negative and a single test decides the step up.
 */
#include "layout/rounding.h"

#include <cmath>

namespace zep {

int64_t roundHalfEven(double x) {
  const double below = std::floor(x);
  const double fraction = x - below;  // exact for every double
  auto result = static_cast<int64_t>(below);
  if (fraction > 0.5 || (fraction == 0.5 && (result & 1) != 0)) ++result;
  return result;
}

}  // namespace zep
