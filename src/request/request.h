// Intake of a BARCODEPARAMS record: the checks in their fixed order, the
// defaults, and the request values every later stage reads.
//
// Pure code: no I/O, no global state, no allocation; the request refers to
// the caller's record for its byte texts, so it lives only during the call.
#pragma once

#include <cstdint>
#include <string_view>

#include "zepcbr32.h"

namespace zep {

// One boolean for each named bit of lFlags.
struct Options {
  bool noText = false;
  bool textAbove = false;
  bool captionBelow = false;
  bool quietZone = false;
  bool bearer = false;
  bool checkChar = false;
  bool showCheck = false;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  bool autoFont = false;
  bool deviceSnap = false;
  bool placeable = false;
};

Options decodeOptions(uint32_t flags);

struct Request {
  int32_t output = 0;
  std::string_view message;  // the first lMsgLen bytes of achMsg
  std::string_view caption;  // empty when lCaptionLen is 0
  int16_t narrow = 0;        // 0.01 mm, after its default
  float ratio = 0;           // single precision, after its default
  int16_t wide = 0;          // ratio x narrow, rounded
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
int16_t low16(int32_t field);

// Runs the intake checks on the record in their fixed order.  Returns 0 and
// fills request, or the result code of the first failing check.
int readRequest(const BARCODEPARAMS& params, Request& request);

}  // namespace zep
