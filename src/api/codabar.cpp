#include "api/codabar.h"

#include "api/plan.h"
#include "draw/picture.h"
#include "draw/recording.h"
#include "output/delivery.h"
#include "output/file.h"

namespace zep {
namespace {

int deliver(const Request& request, const BARCODEPARAMS& params, const DiskFile& file,
            METAFILEPICT& picture) {
  switch (request.output) {
    case CBO_CLIPBOARD:
      return deliverToClipboard(picture);
    case CBO_FILE:
      return deliverToFile(file, request.options.placeable(), picture);
    case CBO_DC:
      return playIntoDevice(ZEP_HDC(params.hDC), params.fLeft, params.fTop, picture);
    default:
      return CBE_OK;  // CBO_HANDLE: the caller owns the metafile
  }
}

// The caller's record from the platform's: the same but on 64-bit Windows,
// whose own record holds a 64-bit handle, which goes into hMF truncated.
ZEPMETAFILEPICT callerPicture(const METAFILEPICT& filled) {
  ZEPMETAFILEPICT picture;
  picture.mm = filled.mm;
  picture.xExt = filled.xExt;
  picture.yExt = filled.yExt;
  picture.hMF = ZEP_HANDLE32(filled.hMF);
  return picture;
}

}  // namespace

// The whole call in one frame: the checks and the stages inlined, so that
// no stage pays a call and a frame, and the request's fields that intake
// fills are never cleared first.
__attribute__((flatten)) int drawCodabar(BARCODEPARAMS& params, ZEPMETAFILEPICT& picture) {
  Plan plan;
  const int checked = planCall(params, plan);
  // The call's one write to the caller's record, made whatever the checks
  // found once intake has passed.
  if (plan.copiesDpiY) params.lDpiX = params.lDpiY;
  if (checked != CBE_OK) return checked;

  const bool onDisk = plan.request.output == CBO_FILE;
  DiskFile file;
  if (onDisk) {
    if (int code = createDiskFile(plan.fileName, file)) return code;
  }
  Recording recording;
  if (int code = openRecording(onDisk ? file.shortName.data() : nullptr, recording)) return code;
  drawPicture(recording, plan.request, plan.encoding, plan.layout);

  // The caller's record is written only for a delivered picture, and for a
  // device that cannot show it (which still learns the picture's size).
  METAFILEPICT filled;  // every field set by closeRecording
  if (int code = closeRecording(recording, plan.layout, onDisk ? &file : nullptr, filled))
    return code;
  const int code = deliver(plan.request, params, file, filled);
  if (code == CBE_OK || code == CBE_DEVICE) picture = callerPicture(filled);
  return code;
}

}  // namespace zep
