/*
 * Notes a failed check for the caller and passes its code through, so a check can return the call
 * directly.
 */
#include "request/refusal.h"

#include <cstring>

namespace zep {

int refuse(ZEPEXPLANATION* why, int code, int rule, FieldRef field, int32_t value, Range range) {
  if (why == nullptr) return code;
  why->lCode = code;
  why->lRule = rule;
  why->lField = field.offset;
  std::memset(why->achField, 0, sizeof why->achField);
  // The last byte stays zero from the memset, so a cut name is still terminated.
  std::strncpy(why->achField, field.name, sizeof why->achField - 1);
  why->lValue = value;
  why->lMin = range.min;
  why->lMax = range.max;
  return code;
}

}  // namespace zep
