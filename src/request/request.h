// Intake of a BARCODEPARAMS record: the checks in their fixed order, the
// defaults, and the request values every later stage reads.
//
// Pure code: no I/O, no global state, no allocation; the request refers to
// the caller's record for its byte texts, so it lives only during the call.
#pragma once

#include <cstdint>
#include <string_view>

#include "request/limits.h"
#include "request/options.h"
#include "zepcbr32.h"
#include "zepcbr32_explain.h"

namespace zep {

struct Request {
  int32_t output = 0;
  std::string_view message;  // the first lMsgLen bytes of achMsg
  std::string_view caption;  // empty when lCaptionLen is 0
  int16_t narrow = 0;        // 0.01 mm, after its default
  float ratio = 0;           // single precision, after its default
  int16_t reduce = 0;        // percent of the narrow width
  int32_t barHeight = 0;     // h, 0.01 mm
  int orientation = 0;       // m, 0 to 3
  uint32_t barColour = 0;
  uint32_t backColour = 0;
  bool transparent = false;
  const char* faceName = nullptr;  // the 32 bytes of achFont
  int16_t points = 0;
  uint32_t textColour = 0;
  Options options;
};

// The low 16 bits of a field as a signed number.
constexpr int16_t low16(int32_t field) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(field) & 0xFFFFu));
}

// Runs the intake checks on the record in their fixed order.  Returns 0 and
// fills request, or the result code of the first failing check (and, when
// why is given, which field and limit it is).
int readRequest(const BARCODEPARAMS& params, Request& request, ZEPEXPLANATION* why = nullptr);

// The file name of achFile up to its NUL.  Returns 0, or CBE_FILENAME when
// achFile is empty or has no NUL within its 260 bytes.
int readFileName(const BARCODEPARAMS& params, std::string_view& name,
                 ZEPEXPLANATION* why = nullptr);

}  // namespace zep
