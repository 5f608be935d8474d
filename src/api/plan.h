// The checking half of a call: every check ZEPCODABAR makes before it
// creates anything, in their fixed order (19, 18, 2, 3, 6, 12, 7, 8, 13,
// then 15, 1, 14 and the file name's 16).  ZEPCODABAR and ZepExplainRequest
// both run it, so they refuse the same records with the same codes.
//
// Pure code: no I/O, no global state, no allocation; it reads the record
// and writes only the plan.
#pragma once

#include <string_view>

#include "encode/encoder.h"
#include "layout/layout.h"
#include "request/request.h"
#include "zepcbr32_explain.h"

namespace zep {

struct Plan {
  Request request;
  Widths widths;  // after device snapping
  Encoding encoding;
  Layout layout;
  std::string_view fileName;  // achFile up to its NUL, for CBO_FILE
  // Device snapping in orientations 1 and 3 uses lDpiY, and the call leaves
  // it in the caller's lDpiX; set once intake has passed.
  bool copiesDpiY = false;
};

// Returns 0 with the plan filled, or the code of the first failing check
// (and, when why is given, what fails).
int planCall(const BARCODEPARAMS& params, Plan& plan, ZEPEXPLANATION* why = nullptr);

}  // namespace zep
