// The whole picture recorded into an open recording: the frame and the
// background, the bars, the bearers and the text, in this order.
#pragma once

#include "draw/recording.h"
#include "encode/encoder.h"
#include "layout/layout.h"
#include "request/request.h"

namespace zep {

void drawPicture(Recording& recording, const Request& request, const Encoding& encoding,
                 const Layout& layout);

}  // namespace zep
