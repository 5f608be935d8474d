#include "draw/recording.h"

#include <cstring>

namespace zep {
namespace {

constexpr int kBackgroundPenWidth = 0;
constexpr int kBarPenWidth = 1;

// The length of the NUL-terminated name in achFile, or 0 when it is empty
// or has no NUL within its 260 bytes.
size_t fileNameLength(const BARCODEPARAMS& params) {
  const void* nul = std::memchr(params.achFile, '\0', sizeof params.achFile);
  if (nul == nullptr) return 0;
  return static_cast<size_t>(static_cast<const char*>(nul) - params.achFile);
}

// Creates (or empties) the file, then asks for its short path form.
bool shortFileName(const char* name, std::array<char, kFileNameSize>& shortName) {
  HANDLE file =
      gdi::CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  gdi::CloseHandle(file);
  const DWORD length = gdi::GetShortPathNameA(name, shortName.data(), kFileNameSize);
  if (length == 0 || length >= kFileNameSize) return false;
  shortName[length] = '\0';
  return true;
}

HBRUSH solidBrush(COLORREF colour) {
  LOGBRUSH brush{};
  brush.lbStyle = BS_SOLID;
  brush.lbColor = colour;
  brush.lbHatch = 0;
  return gdi::CreateBrushIndirect(&brush);
}

}  // namespace

int openRecording(const Request& request, const BARCODEPARAMS& params, Recording& recording) {
  if (request.output == CBO_FILE) {
    std::array<char, kFileNameSize> name{};
    const size_t length = fileNameLength(params);
    if (length == 0) return CBE_FILENAME;
    std::memcpy(name.data(), params.achFile, length);
    if (!shortFileName(name.data(), recording.fileName)) return CBE_FILENAME;
    recording.onDisk = true;
    recording.dc = gdi::CreateMetaFileA(recording.fileName.data());
  } else {
    recording.dc = gdi::CreateMetaFileA(nullptr);
  }
  return recording.dc == 0 ? CBE_NORECORDING : CBE_OK;
}

void drawFrameAndBackground(Recording& recording, const Request& request, const Layout& layout) {
  HDC dc = recording.dc;
  DrawingObjects& objects = recording.objects;
  gdi::SetWindowExtEx(dc, layout.FW, -layout.FH, nullptr);
  gdi::SetWindowOrgEx(dc, 0, 0, nullptr);
  if (request.transparent) {
    gdi::SetBkMode(dc, TRANSPARENT);
  } else {
    objects.backBrush = solidBrush(request.backColour);
    objects.backPen = gdi::CreatePen(PS_INSIDEFRAME, kBackgroundPenWidth, request.backColour);
    gdi::SelectObject(dc, objects.backBrush);
    gdi::SelectObject(dc, objects.backPen);
    gdi::Rectangle(dc, 0, 0, layout.FW, -layout.FH);
    gdi::SetBkMode(dc, TRANSPARENT);
    gdi::SetBkColor(dc, request.backColour);
  }
  objects.barPen = gdi::CreatePen(PS_INSIDEFRAME, kBarPenWidth, request.barColour);
  objects.barBrush = solidBrush(request.barColour);
  gdi::SelectObject(dc, objects.barPen);
  gdi::SelectObject(dc, objects.barBrush);
}

}  // namespace zep
