#include "output/delivery.h"

#include <cmath>
#include <vector>

#include "layout/rounding.h"
#include "output/file.h"
#include "output/placeable.h"

namespace zep {
namespace {

// Twice the caller's 16-byte record.
constexpr SIZE_T kClipboardBlockSize = 32;
static_assert(sizeof(METAFILEPICT) <= kClipboardBlockSize, "the platform's record fits the block");
constexpr DWORD kNoFileSize = 0xFFFFFFFF;

void deleteDrawingObjects(const DrawingObjects& objects) {
  gdi::DeleteObject(objects.bars.pen);
  gdi::DeleteObject(objects.bars.brush);
  gdi::DeleteObject(objects.textFont);
  if (objects.back.pen != 0) gdi::DeleteObject(objects.back.pen);
  if (objects.back.brush != 0) gdi::DeleteObject(objects.back.brush);
}

// Share mode 0 makes other opens fail while this handle is open, so each caller closes it before
// the file is opened again.
HANDLE openFile(const char* name, DWORD access, DWORD disposition) {
  return gdi::CreateFileA(name, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, 0);
}

bool writeWhole(HANDLE file, const void* bytes, DWORD size) {
  DWORD written = 0;
  // WriteFile can succeed with fewer bytes than asked for, so the count is compared too.
  return gdi::WriteFile(file, bytes, size, &written, nullptr) && written == size;
}

// The whole file, or false when it cannot be read back completely.
bool readWhole(const char* name, std::vector<unsigned char>& content) {
  HANDLE file = openFile(name, GENERIC_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = gdi::GetFileSize(file, nullptr);
  bool whole = false;
  if (size != kNoFileSize) {
    // The buffer has its full size before the read, so content means something only when the
    // result is true. An empty file counts as read whole, with 0 of 0 bytes.
    content.resize(size);
    DWORD read = 0;
    whole = gdi::ReadFile(file, content.data(), size, &read, nullptr) && read == size;
  }
  gdi::CloseHandle(file);
  return whole;
}

// Writes header then content as the whole new file.
bool rewrite(const char* name, const void* header, DWORD headerSize,
             const std::vector<unsigned char>& content) {
  // CREATE_ALWAYS empties an existing file at once, so the caller must already hold whatever it
  // wants to keep.
  HANDLE file = openFile(name, GENERIC_WRITE, CREATE_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool whole = (headerSize == 0 || writeWhole(file, header, headerSize)) &&
                     writeWhole(file, content.data(), static_cast<DWORD>(content.size()));
  gdi::CloseHandle(file);
  return whole;
}

// The platform's own picture record at the start of the clipboard block.  On
// 64-bit Windows it is 24 bytes with the 64-bit handle at offset 16, past
// the 16 bytes that a RECT copy moves.  The block is zero-filled, so the
// record's padding stays zero.
void putPicture(void* bytes, const METAFILEPICT& picture) {
  if constexpr (sizeof(METAFILEPICT) == sizeof(RECT)) {
    gdi::CopyRect(static_cast<RECT*>(bytes), reinterpret_cast<const RECT*>(&picture));
  } else {
    auto* inside = static_cast<METAFILEPICT*>(bytes);
    inside->mm = picture.mm;
    inside->xExt = picture.xExt;
    inside->yExt = picture.yExt;
    inside->hMF = picture.hMF;
  }
}

// True when x rounds to a 32-bit signed pixel coordinate.
bool isPixelValue(double x) { return std::isfinite(x) && x >= -2147483648.5 && x < 2147483647.5; }

}  // namespace

int closeRecording(Recording& recording, const Layout& layout, const DiskFile* file,
                   METAFILEPICT& picture) {
  gdi::Surface dc = recording.dc;
  gdi::SelectStockObject(dc, SYSTEM_FONT);
  gdi::SelectStockObject(dc, BLACK_PEN);
  gdi::SelectStockObject(dc, BLACK_BRUSH);
  picture.mm = MM_ANISOTROPIC;
  picture.xExt = layout.FW;
  picture.yExt = layout.FH;
  picture.hMF = gdi::CloseRecording(dc);
  recording.dc = gdi::Surface{};
  // Once the recording is closed the text font is selected nowhere, so it is
  // released even when re-selecting the system font failed.
  deleteDrawingObjects(recording.objects);
  if (picture.hMF != 0) return CBE_OK;
  if (file != nullptr) emptyFile(file->shortName.data());
  return CBE_NORECORDING;
}

int deliverToClipboard(METAFILEPICT& picture) {
  HGLOBAL block = gdi::GlobalAlloc(GHND, kClipboardBlockSize);
  if (block == 0) {
    gdi::DeleteMetaFile(picture.hMF);
    return CBE_NORECORDING;
  }
  void* bytes = gdi::GlobalLock(block);
  if (bytes != nullptr) {
    putPicture(bytes, picture);
    gdi::GlobalUnlock(block);
  }
  bool taken = false;
  if (bytes != nullptr && gdi::OpenClipboard(0)) {
    gdi::EmptyClipboard();
    taken = gdi::SetClipboardData(CF_METAFILEPICT, block) != 0;
    gdi::CloseClipboard();
  }
  if (!taken) {
    gdi::GlobalFree(block);
    gdi::DeleteMetaFile(picture.hMF);
    return CBE_NORECORDING;
  }
  picture.hMF = 0;
  return CBE_OK;
}

int deliverToFile(const DiskFile& file, bool placeable, METAFILEPICT& picture) {
  // The size of the recorded metafile tells whether the file read back is it.
  const UINT recordedSize = placeable ? gdi::GetMetaFileBitsEx(picture.hMF, 0, nullptr) : 0;
  // For a disk metafile this frees the handle only and the file stays. The size had to be asked
  // for earlier, while the handle was valid.
  gdi::DeleteMetaFile(picture.hMF);
  picture.hMF = 0;
  if (!placeable) return CBE_OK;
  const auto header = placeableHeader(picture.xExt, picture.yExt);
  const char* name = file.shortName.data();
  std::vector<unsigned char> content;
  // A size that differs from the recorded one means the file is not the complete recording, so it
  // is left alone. With the 22-byte header, a recording of 1000 bytes becomes a file of 1022.
  if (!readWhole(name, content) || content.size() != recordedSize) return CBE_NORECORDING;
  if (rewrite(name, header.data(), static_cast<DWORD>(header.size()), content)) return CBE_OK;
  // Put the plain metafile back; a file that cannot take it is left empty.
  if (!rewrite(name, nullptr, 0, content)) emptyFile(name);
  return CBE_NORECORDING;
}

bool deviceViewport(DeviceSize device, int32_t xExt, int32_t yExt, float left, float top,
                    Viewport& viewport) {
  if (device.horzRes == 0 || device.horzSize == 0 || device.vertRes == 0 || device.vertSize == 0)
    return false;
  // Pixels per millimetre and 25.4 in single precision; products in double.
  const double px = static_cast<float>(static_cast<double>(device.horzRes) / device.horzSize);
  const double py = static_cast<float>(static_cast<double>(device.vertRes) / device.vertSize);
  const double mmPerInch = 25.4f;
  const double ex = xExt * px / 100.0;
  const double ey = yExt * py / 100.0;
  const double ox = px * (mmPerInch * left);
  const double oy = py * (mmPerInch * top);
  // The check comes before the rounding because converting an out-of-range double to an integer is
  // undefined. The bounds follow the rounding: -2147483648.5 goes to the even -2147483648 and
  // fits, while 2147483647.5 would go to 2147483648. On false, viewport is untouched.
  if (!isPixelValue(ex) || !isPixelValue(ey) || !isPixelValue(ox) || !isPixelValue(oy))
    return false;
  viewport.ox = static_cast<int32_t>(roundHalfEven(ox));
  viewport.oy = static_cast<int32_t>(roundHalfEven(oy));
  viewport.ex = static_cast<int32_t>(roundHalfEven(ex));
  viewport.ey = static_cast<int32_t>(roundHalfEven(ey));
  return true;
}

int playIntoDevice(HDC dc, float left, float top, METAFILEPICT& picture) {
  const int saved = gdi::SaveDC(dc);
  if (saved == 0) {
    // A device whose state cannot be saved could not be given back as it
    // was: nothing is changed or drawn.
    gdi::DeleteMetaFile(picture.hMF);
    picture.hMF = 0;
    return CBE_DEVICE;
  }
  // The mapping mode comes first, since SetViewportExtEx is ignored in the fixed-scale modes.
  gdi::SetMapMode(dc, picture.mm);
  DeviceSize device;
  device.horzRes = gdi::GetDeviceCaps(dc, HORZRES);
  device.horzSize = gdi::GetDeviceCaps(dc, HORZSIZE);
  device.vertRes = gdi::GetDeviceCaps(dc, VERTRES);
  device.vertSize = gdi::GetDeviceCaps(dc, VERTSIZE);
  Viewport viewport;
  const bool drawable = deviceViewport(device, picture.xExt, picture.yExt, left, top, viewport);
  if (drawable) {
    gdi::SetViewportOrgEx(dc, viewport.ox, viewport.oy, nullptr);
    gdi::SetViewportExtEx(dc, viewport.ex, viewport.ey, nullptr);
    gdi::PlayMetaFile(dc, picture.hMF);
  }
  // Undoes the mapping mode and viewport as well as the state changes the metafile made while
  // playing.
  gdi::RestoreDC(dc, saved);
  gdi::DeleteMetaFile(picture.hMF);
  picture.hMF = 0;
  return drawable ? CBE_OK : CBE_DEVICE;
}

}  // namespace zep
