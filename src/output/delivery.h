// Closing the recording, the picture record, and the four deliveries.
#pragma once

#include "draw/recording.h"
#include "layout/layout.h"
#include "output/file.h"

namespace zep {

// Selects the stock objects back, fills picture, closes the recording and
// deletes the call's drawing objects.  Returns 0, or CBE_NORECORDING when
// no complete metafile came of the recording (a disk file is then left
// empty).
int closeRecording(Recording& recording, const Layout& layout, const DiskFile* file,
                   METAFILEPICT& picture);

// Puts the picture on the clipboard as CF_METAFILEPICT.  Returns 0, or
// CBE_NORECORDING (with everything released) when the clipboard cannot be
// opened or does not take the block.
int deliverToClipboard(METAFILEPICT& picture);

// Releases the handle of the finished disk metafile and, when asked, puts
// the placeable header in front of the file.  Returns 0, or CBE_NORECORDING
// when the file cannot be read back or rewritten whole; the recorded
// metafile is then left in the file as it was.
int deliverToFile(const DiskFile& file, bool placeable, METAFILEPICT& picture);

// Viewport origin and extent, in device pixels, of a picture placed at
// (left, top) inches on a device of the given size.
struct DeviceSize {
  int horzRes = 0;   // pixels
  int horzSize = 0;  // millimetres
  int vertRes = 0;
  int vertSize = 0;
};
struct Viewport {
  int32_t ox = 0, oy = 0;  // origin
  int32_t ex = 0, ey = 0;  // extent
};
// False when the device reports no size or a value is no 32-bit pixel value.
bool deviceViewport(DeviceSize device, int32_t xExt, int32_t yExt, float left, float top,
                    Viewport& viewport);

// Plays the picture into dc with its top-left corner at (left, top) inches
// and deletes the metafile.  Returns 0, or CBE_DEVICE (nothing drawn) when
// the device reports no size or the position is no 32-bit pixel value.
int playIntoDevice(HDC dc, float left, float top, METAFILEPICT& picture);

}  // namespace zep
