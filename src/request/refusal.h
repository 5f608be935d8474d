// What a refusing check records for ZepExplainRequest: the code, the rule,
// the field (or measure) and the value against its range.
#pragma once

#include <cstddef>
#include <cstdint>

#include "request/limits.h"
#include "zepcbr32_explain.h"

namespace zep {

// A field of BARCODEPARAMS by offset and name, or a measure (offset -1).
struct FieldRef {
  int32_t offset;
  const char* name;
};

#define ZEP_FIELD(field) \
  ::zep::FieldRef { static_cast<int32_t>(offsetof(BARCODEPARAMS, field)), #field }

constexpr FieldRef kSymbolWidthMeasure{-1, "symbol width"};
constexpr FieldRef kSymbolHeightMeasure{-1, "symbol height"};

// Records the refusal in why when it is given; returns code.
int refuse(ZEPEXPLANATION* why, int code, int rule, FieldRef field, int32_t value,
           Range range = {0, 0});

}  // namespace zep
