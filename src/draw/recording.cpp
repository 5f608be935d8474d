#include "draw/recording.h"

namespace zep {
namespace {

constexpr int kBackgroundPenWidth = 0;
constexpr int kBarPenWidth = 1;

LOGBRUSH solidBrush(COLORREF colour) {
  LOGBRUSH brush{};
  brush.lbStyle = BS_SOLID;
  brush.lbColor = colour;
  brush.lbHatch = 0;
  return brush;
}

}  // namespace

int openRecording(const char* fileName, Recording& recording) {
  recording.dc = gdi::OpenRecording(fileName);
  return recording.dc == gdi::Surface{} ? CBE_NORECORDING : CBE_OK;
}

void drawFrameAndBackground(Recording& recording, const Request& request, const Layout& layout) {
  gdi::Surface dc = recording.dc;
  DrawingObjects& objects = recording.objects;
  gdi::SetWindow(dc, layout.FW, -layout.FH, 0, 0);
  if (request.transparent) {
    gdi::SetBkMode(dc, TRANSPARENT);
  } else {
    const LOGBRUSH back = solidBrush(request.backColour);
    objects.back = gdi::SelectNewBrushAndPen(dc, &back, PS_INSIDEFRAME, kBackgroundPenWidth,
                                             request.backColour);
    gdi::Rectangle(dc, 0, 0, layout.FW, -layout.FH);
    gdi::SetBackground(dc, TRANSPARENT, request.backColour);
  }
  const LOGBRUSH bars = solidBrush(request.barColour);
  objects.bars =
      gdi::SelectNewPenAndBrush(dc, PS_INSIDEFRAME, kBarPenWidth, request.barColour, &bars);
}

}  // namespace zep
