/*
 * Turns a caller's record into a delivered barcode picture in stages: intake, optional snapping to
 * a device, encoding, measuring, recording and delivery. The first stage that fails ends the call
 * with its code, which works because CBE_OK is 0. Once openRecording has succeeded, nothing
 * returns before closeRecording, which releases the drawing objects.
 */
#include "request/codabar.h"

#include "draw/bars.h"
#include "draw/orientation.h"
#include "draw/recording.h"
#include "draw/text.h"
#include "encode/encoder.h"
#include "layout/layout.h"
#include "output/delivery.h"
#include "request/request.h"

namespace zep {
namespace {

// Records the whole picture into an open recording.
void drawPicture(Recording& recording, const Request& request, const Layout& layout,
                 const Encoding& encoding) {
  const Orientation orientation(request.orientation, layout.W, layout.H);
  // Painted first, so that the background lies under the bars and text.
  drawFrameAndBackground(recording, request, layout);
  const BarBand band = barBand(request, layout);
  const int32_t reduction = barReduction(request.reduce, layout.widths.n);
  // The bearers are drawn from the extent the bars report, so the bars must come before them.
  const BarExtent extent =
      drawBars(recording.dc, encoding.elementString(), layout, reduction, band, orientation);
  if (request.options.bearer)
    drawBearers(recording.dc, extent, encoding.quietZone != 0, layout, band, orientation);
  drawText(recording, request, layout, encoding.interpretation(), encoding.quietZone, orientation);
}

int deliver(const Request& request, const BARCODEPARAMS& params, const Recording& recording,
            METAFILEPICT& picture) {
  switch (request.output) {
    case CBO_CLIPBOARD:
      return deliverToClipboard(picture);
    case CBO_FILE:
      return deliverToFile(recording, request.options.placeable, picture);
    case CBO_DC:
      return playIntoDevice(params.hDC, params.fLeft, params.fTop, picture);
    default:
      return CBE_OK;  // CBO_HANDLE: the caller owns the metafile
  }
}

}  // namespace

int drawCodabar(BARCODEPARAMS& params, METAFILEPICT& picture) {
  Request request;
  if (int code = readRequest(params, request)) return code;

  Widths widths{request.narrow, request.wide};
  // Snapping precedes measuring, so the layout is computed from the snapped widths.
  if (request.options.deviceSnap) {
    if (int code = snapToDevice(params, request, widths)) return code;
  }

  Encoding encoding;
  if (int code = encodeMessage(request.message, request.options, encoding)) return code;

  Layout layout;
  if (int code = measureSymbol(request, encoding.elementString(), widths, layout)) return code;

  Recording recording;
  if (int code = openRecording(request, params, recording)) return code;
  drawPicture(recording, request, layout, encoding);

  // The caller's record is written only for a delivered picture, and for a
  // device that cannot show it (which still learns the picture's size).
  METAFILEPICT filled{};
  if (int code = closeRecording(recording, layout, filled)) return code;
  const int code = deliver(request, params, recording, filled);
  // With CBE_DEVICE the metafile is already deleted and hMF is 0, so the caller receives just the
  // mapping mode and extents.
  if (code == CBE_OK || code == CBE_DEVICE) picture = filled;
  return code;
}

}  // namespace zep
