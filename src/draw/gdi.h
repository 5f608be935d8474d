// The one platform seam: the Windows calls the drawing and delivery code
// makes.  On Windows they are the real API; elsewhere the platform layer
// provides the same names and types.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include "zepgdi.h"
#endif

namespace zep::gdi {

using ::CloseMetaFile;
using ::CreateMetaFileA;
using ::DeleteMetaFile;
using ::GetMetaFileBitsEx;
using ::PlayMetaFile;

using ::GetDeviceCaps;
using ::RestoreDC;
using ::SaveDC;
using ::SetMapMode;
using ::SetViewportExtEx;
using ::SetViewportOrgEx;
using ::SetWindowExtEx;
using ::SetWindowOrgEx;

using ::CreateBrushIndirect;
using ::CreateFontIndirectA;
using ::CreatePen;
using ::DeleteObject;
using ::GetObjectA;
using ::GetStockObject;
using ::SelectObject;

using ::Rectangle;
using ::SetBkColor;
using ::SetBkMode;
using ::SetTextAlign;
using ::SetTextColor;
using ::TextOutA;

using ::CopyRect;
using ::GlobalAlloc;
using ::GlobalFree;
using ::GlobalLock;
using ::GlobalUnlock;

using ::CloseClipboard;
using ::EmptyClipboard;
using ::OpenClipboard;
using ::SetClipboardData;

using ::CloseHandle;
using ::CreateFileA;
using ::GetFileSize;
using ::GetShortPathNameA;
using ::ReadFile;
using ::WriteFile;

}  // namespace zep::gdi
