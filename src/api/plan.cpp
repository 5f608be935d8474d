#include "api/plan.h"

#include "request/refusal.h"

namespace zep {
namespace {

int refuseMessage(ZEPEXPLANATION* why, int code, const MessageFault& fault) {
  const int32_t byte = static_cast<unsigned char>(fault.character);
  refuse(why, code, fault.rule, ZEP_FIELD(achMsg), byte);
  if (why != nullptr) {
    why->lPosition = fault.position;
    why->lCharacter = byte;
  }
  return code;
}

// The width is measured first; the height only once the width passed.
int refuseSize(ZEPEXPLANATION* why, int code, const Layout& layout) {
  if (!kSymbolWidth.contains(layout.W))
    return refuse(why, code, ZEPX_RANGE, kSymbolWidthMeasure, layout.W, kSymbolWidth);
  return refuse(why, code, ZEPX_RANGE, kSymbolHeightMeasure, layout.H, kSymbolHeight);
}

}  // namespace

int planCall(const BARCODEPARAMS& params, Plan& plan, ZEPEXPLANATION* why) {
  Request& request = plan.request;
  if (int code = readRequest(params, request, why)) return code;

  plan.widths = {request.narrow, wideWidth(request.narrow, request.ratio)};
  if (request.options.deviceSnap()) {
    plan.copiesDpiY = quarterTurned(request.orientation);
    const int32_t dpi = snapResolution(request.orientation, params.lDpiX, params.lDpiY);
    if (int code = snapToDevice(request, dpi, plan.widths))
      return refuse(why, code, ZEPX_RANGE, plan.copiesDpiY ? ZEP_FIELD(lDpiY) : ZEP_FIELD(lDpiX),
                    dpi, kSnapResolution);
  }

  if (int code = encodeMessage(request.message, request.options, plan.encoding))
    return refuseMessage(why, code, plan.encoding.fault);

  const Encoding& encoding = plan.encoding;
  if (int code = measureSymbol(request, encoding.elementCount, encoding.wideCount, plan.widths,
                               plan.layout))
    return refuseSize(why, code, plan.layout);

  if (request.output == CBO_FILE) return readFileName(params, plan.fileName, why);
  return CBE_OK;
}

}  // namespace zep
