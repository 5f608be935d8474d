/*
 * Draws one symbol from finished measurements and an encoded message. One orientation object
 * serves the bars, bearers and text, so all three turn alike.
 */
#include "draw/picture.h"

#include "draw/bars.h"
#include "draw/orientation.h"
#include "draw/text.h"

namespace zep {

void drawPicture(Recording& recording, const Request& request, const Encoding& encoding,
                 const Layout& layout) {
  const Orientation orientation(request.orientation, layout.W, layout.H);
  // Must come first: it sets the window and selects the pen and brush for the bars.
  drawFrameAndBackground(recording, request, layout);
  const BarBand band = barBand(request, layout);
  const int32_t reduction = barReduction(request.reduce, layout.widths.n);
  const BarExtent extent = drawBars(recording.dc, encoding.elementString(), encoding.quietZone,
                                    layout, reduction, band, orientation);
  // The bearers need the extent drawBars returned.
  if (request.options.bearer())
    drawBearers(recording.dc, extent, encoding.quietZone != 0, layout, band, orientation);
  drawText(recording, request, layout, encoding.interpretation(), encoding.quietZone, orientation);
}

}  // namespace zep
