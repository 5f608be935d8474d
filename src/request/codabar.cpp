#include "request/codabar.h"

#include "encode/encoder.h"
#include "layout/layout.h"
#include "request/request.h"

namespace zep {

int drawCodabar(BARCODEPARAMS& params, METAFILEPICT& picture) {
  Request request;
  if (int code = readRequest(params, request)) return code;

  Widths widths{request.narrow, request.wide};
  if (request.options.deviceSnap) {
    if (int code = snapToDevice(params, request, widths)) return code;
  }

  Encoding encoding;
  if (int code = encodeMessage(request.message, request.options, encoding)) return code;

  Layout layout;
  if (int code = measureSymbol(request, encoding.elementString(), widths, layout)) return code;

  // Nothing can be recorded yet: the picture is not delivered.
  (void)picture;
  return CBE_NORECORDING;
}

}  // namespace zep
