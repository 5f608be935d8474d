// ZepExplainRequest: the checks of ZEPCODABAR, told in words.
#include <cstdio>
#include <cstring>

#include "api/plan.h"
#include "zepcbr32_explain.h"

namespace zep {
namespace {

using Text = char[sizeof(ZEPEXPLANATION{}.achText)];

// A byte of the message as the sentence shows it.
void describeByte(int32_t byte, char (&out)[16]) {
  if (byte == ' ')
    std::snprintf(out, sizeof out, "' ' (a space)");
  else if (byte < 0x20 || byte >= 0x7F)
    std::snprintf(out, sizeof out, "byte 0x%02X", static_cast<unsigned>(byte));
  else
    std::snprintf(out, sizeof out, "'%c'", static_cast<char>(byte));
}

// The field's own 32 bits.
int32_t rawField(const BARCODEPARAMS& params, int32_t offset) {
  int32_t raw = 0;
  std::memcpy(&raw, reinterpret_cast<const unsigned char*>(&params) + offset, sizeof raw);
  return raw;
}

void describeRange(const BARCODEPARAMS& params, const ZEPEXPLANATION& x, Text& text) {
  if (x.lCode == CBE_TOOWIDE) {
    std::snprintf(text, sizeof text,
                  "the %s would be %d (0.01 mm), more than the %d a metafile holds", x.achField,
                  x.lValue, x.lMax);
    return;
  }
  if (x.lCode == CBE_RESOLUTION) {
    std::snprintf(text, sizeof text, "device snapping at %s %d dpi: it needs %d dpi or more%s",
                  x.achField, x.lValue, x.lMin,
                  std::strcmp(x.achField, "lDpiY") == 0 ? " (lDpiY in orientations 1 and 3)" : "");
    return;
  }
  // A refused value is the field itself or, for the fields that count
  // through their low 16 bits, those bits.
  const int32_t raw = rawField(params, x.lField);
  char bits[40] = "";
  if (raw != x.lValue) std::snprintf(bits, sizeof bits, " (%d in its low 16 bits)", x.lValue);
  std::snprintf(text, sizeof text, "%s %d%s is outside %d to %d", x.achField, raw, bits, x.lMin,
                x.lMax);
}

void describeMessage(const ZEPEXPLANATION& x, Text& text) {
  char c[16];
  describeByte(x.lCharacter, c);
  char at[40];
  if (x.lPosition == ZEPX_CHECKCHARACTER)
    std::snprintf(at, sizeof at, "the check character %s", c);
  else
    std::snprintf(at, sizeof at, "%s at position %d", c, x.lPosition);
  switch (x.lRule) {
    case ZEPX_NOTCODABAR:
      std::snprintf(text, sizeof text,
                    "%s is not a Codabar character (0-9 - $ : / . + and A-D as start/stop)", at);
      break;
    case ZEPX_NOSTART:
      if (x.lPosition == ZEPX_CHECKCHARACTER)
        std::snprintf(text, sizeof text,
                      "%s would come first: a message of one character takes no check character",
                      at);
      else
        std::snprintf(text, sizeof text, "the first character, %s, is not a start character A-D",
                      at);
      break;
    case ZEPX_NOSTOP:
      std::snprintf(text, sizeof text, "the last character, %s, is not a stop character A-D", at);
      break;
    default:
      std::snprintf(text, sizeof text,
                    "%s is a start/stop character: A-D may only come first and last", at);
      break;
  }
}

void describe(const BARCODEPARAMS& params, ZEPEXPLANATION& x) {
  Text& text = x.achText;
  switch (x.lRule) {
    case ZEPX_NONE:
      std::snprintf(text, sizeof text, "the checks pass; the delivery can still refuse it (%s)",
                    x.lUnchecked & ZEPX_SHORTPATH    ? "16 or 17"
                    : x.lUnchecked & ZEPX_DEVICESIZE ? "17 or 18"
                                                     : "17");
      break;
    case ZEPX_RANGE:
      describeRange(params, x, text);
      break;
    case ZEPX_NODEVICE:
      std::snprintf(text, sizeof text, "lOutput is CBO_DC but hDC is 0");
      break;
    case ZEPX_NOFILENAME:
      std::snprintf(text, sizeof text, "lOutput is CBO_FILE but achFile is empty");
      break;
    case ZEPX_UNTERMINATED:
      std::snprintf(text, sizeof text, "achFile has no NUL within its %u bytes",
                    static_cast<unsigned>(sizeof params.achFile));
      break;
    default:
      describeMessage(x, text);
      break;
  }
}

uint32_t uncheckedBy(int32_t output) {
  uint32_t bits = ZEPX_RECORDING;
  if (output == CBO_FILE) bits |= ZEPX_SHORTPATH;
  if (output == CBO_DC) bits |= ZEPX_DEVICESIZE;
  return bits;
}

}  // namespace
}  // namespace zep

extern "C" ZEP_EXPORT int32_t ZEPAPI ZepExplainRequest(const BARCODEPARAMS* params,
                                                       ZEPEXPLANATION* explanation) {
  ZEPEXPLANATION x;
  std::memset(&x, 0, sizeof x);
  x.lField = -1;
  x.lPosition = -1;
  x.lCharacter = -1;
  if (params == nullptr) {
    // As ZEPCODABAR: a missing record names no output target.
    x.lCode = CBE_OUTPUT;
    std::snprintf(x.achText, sizeof x.achText, "no record was given");
  } else {
    zep::Plan plan;
    x.lCode = zep::planCall(*params, plan, &x);
    if (x.lCode == CBE_OK) x.lUnchecked = zep::uncheckedBy(params->lOutput);
    zep::describe(*params, x);
  }
  if (explanation != nullptr) *explanation = x;
  return x.lCode;
}
