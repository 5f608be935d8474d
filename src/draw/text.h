// The interpretation line and the caption.
#pragma once

#include <string_view>

#include "draw/orientation.h"
#include "draw/recording.h"
#include "layout/layout.h"
#include "request/request.h"

namespace zep {

// The text font's description: the stock system font's first 50 bytes with
// the request's size, turn, style and face name.
LOGFONTA textFontDescription(const Request& request, const Layout& layout);

// Slot width S of the interpretation line: the bar area cut into L slots.
int32_t slotWidth(int32_t W, int32_t quietWidth, size_t L);

// Upright x of the centre of slot j (counting from 1).
int32_t slotCentre(size_t j, int32_t S, int32_t quietWidth);

// The centre of slot 1 and the steps from each centre to the next: the
// steps alternate, steps[0] from slot 1 to 2, steps[1] from 2 to 3, and so
// on.  Stepping gives slotCentre's values for every slot.
struct SlotSteps {
  int32_t first = 0;
  int32_t steps[2] = {};
};
SlotSteps slotSteps(int32_t S, int32_t quietWidth);

// Sets up the text font and records the interpretation line and the caption.
void drawText(Recording& recording, const Request& request, const Layout& layout,
              std::string_view interpretation, int16_t quietZone, const Orientation& orientation);

}  // namespace zep
