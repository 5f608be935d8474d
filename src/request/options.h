// The option bits of lFlags, read where they are used.
#pragma once

#include <cstdint>

#include "zepcbr32.h"

namespace zep {

// A view over lFlags: one question for each named bit; the other bits are
// never looked at.
class Options {
 public:
  constexpr Options() = default;
  constexpr explicit Options(uint32_t flags) : flags_(flags) {}

  constexpr bool noText() const { return has(CBF_NOTEXT); }
  constexpr bool textAbove() const { return has(CBF_TEXTABOVE); }
  constexpr bool captionBelow() const { return has(CBF_CAPTIONBELOW); }
  constexpr bool quietZone() const { return has(CBF_QUIETZONE); }
  constexpr bool bearer() const { return has(CBF_BEARER); }
  constexpr bool checkChar() const { return has(CBF_CHECKCHAR); }
  constexpr bool showCheck() const { return has(CBF_SHOWCHECK); }
  constexpr bool bold() const { return has(CBF_BOLD); }
  constexpr bool italic() const { return has(CBF_ITALIC); }
  constexpr bool underline() const { return has(CBF_UNDERLINE); }
  constexpr bool strikeout() const { return has(CBF_STRIKEOUT); }
  constexpr bool autoFont() const { return has(CBF_AUTOFONT); }
  constexpr bool deviceSnap() const { return has(CBF_DEVICESNAP); }
  constexpr bool placeable() const { return has(CBF_PLACEABLE); }

  // CBF_BOLD, CBF_ITALIC, CBF_UNDERLINE and CBF_STRIKEOUT, four neighbouring
  // bits, as one number from 0 to 15 (bold the lowest bit).
  constexpr unsigned textStyle() const {
    static_assert(CBF_ITALIC == 2 * CBF_BOLD && CBF_UNDERLINE == 2 * CBF_ITALIC &&
                      CBF_STRIKEOUT == 2 * CBF_UNDERLINE,
                  "neighbouring style bits");
    return (flags_ / static_cast<uint32_t>(CBF_BOLD)) & 15u;
  }

 private:
  constexpr bool has(long bit) const { return (flags_ & static_cast<uint32_t>(bit)) != 0; }

  uint32_t flags_ = 0;
};

}  // namespace zep
