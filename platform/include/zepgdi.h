/*
 * zepgdi.h - the native stand-in for the Windows system libraries.
 *
 * The metafile, device-context, object, text, global-memory, clipboard and
 * file calls that the bar code library makes, with the Windows signatures,
 * for builds that have no Windows API.  They are exported as ZepRectangle,
 * ZepCreateFileA and so on; the Windows names are macros for them (the end
 * of this header).  Every handle is a 32-bit
 * value; 0 is never a valid handle.  A zero, stale or wrong-kind handle makes
 * a call fail the way the Windows call reports failure (0, FALSE,
 * INVALID_HANDLE_VALUE); it never crashes.  All calls are thread-safe; the
 * clipboard is one process-wide resource.
 *
 * Beyond the Windows calls the layer offers a few of its own (prefix Zep):
 * raster and vector device contexts a host can draw or play metafiles into,
 * and counters of live objects for leak tests.
 *
 * Metafiles are recorded byte for byte as the Windows GDI records them: an
 * object is written into the recording's object table the first time it is
 * selected, coordinates and heights are stored as their low 16 bits, a
 * font's face name is stored up to its NUL (and left empty when it runs to
 * 31 bytes or more), and text becomes META_EXTTEXTOUT.
 *
 * Text turn rule of the raster and vector devices.  The escapement
 * (lfEscapement, tenths of a degree) is rounded to the nearest quarter turn;
 * glyphs are turned with the text, never mirrored.
 *  - With CLIP_LH_ANGLES in lfClipPrecision the turn is taken in logical
 *    coordinates: the text runs along the logical vector (cos a, -sin a)
 *    carried to the device by the signs of the window-to-viewport mapping.
 *    So where the window and viewport y extents have opposite signs (y up as
 *    displayed) an escapement of m x 900 turns the text clockwise as
 *    displayed by m quarter turns (m = 1: the text runs downward, glyph tops
 *    toward the right); where the signs agree (y down, as in MM_TEXT) it
 *    turns counter-clockwise as displayed.
 *  - Without CLIP_LH_ANGLES the text always turns counter-clockwise as
 *    displayed, whatever the mapping.
 *
 * The header compiles as C89/C99 and as C++.
 */
#ifndef ZEPGDI_H
#define ZEPGDI_H

#include <stddef.h>
#include <stdint.h>

#include "zephandles.h"

#if defined(__GNUC__)
#define ZEPGDI_API __attribute__((visibility("default")))
#else
#define ZEPGDI_API
#endif

/* ---- Types ------------------------------------------------------------ */

typedef int BOOL;
typedef int INT;
typedef unsigned int UINT;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef char CHAR;
typedef size_t SIZE_T;
typedef DWORD COLORREF;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;

typedef HGDIOBJ HPEN;
typedef HGDIOBJ HBRUSH;
typedef HGDIOBJ HFONT;
typedef HGDIOBJ HGLOBAL;
typedef HGDIOBJ HANDLE;
typedef HGDIOBJ HWND;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *LPPOINT;

typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *LPSIZE;

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *LPRECT;

typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth; /* x is the width; y is unused */
  COLORREF lopnColor;
} LOGPEN;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  uint32_t lbHatch; /* hatch style for BS_HATCHED */
} LOGBRUSH;

#define LF_FACESIZE 32
typedef struct tagLOGFONTA {
  LONG lfHeight; /* > 0: cell height, < 0: em height, logical units */
  LONG lfWidth;  /* average character width; 0: the face's own */
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA;

typedef struct tagSECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

/* Asynchronous transfers are not supported; pass NULL. */
typedef struct tagOVERLAPPED OVERLAPPED, *LPOVERLAPPED;

#if defined(__cplusplus)
#define ZEPGDI_STATIC_ASSERT(cond, what) static_assert(cond, what)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define ZEPGDI_STATIC_ASSERT(cond, what) _Static_assert(cond, what)
#endif
#ifdef ZEPGDI_STATIC_ASSERT
ZEPGDI_STATIC_ASSERT(sizeof(LOGFONTA) == 60, "LOGFONTA is 60 bytes");
ZEPGDI_STATIC_ASSERT(offsetof(LOGFONTA, lfFaceName) == 28, "lfFaceName at 28");
ZEPGDI_STATIC_ASSERT(sizeof(LOGBRUSH) == 12, "LOGBRUSH is 12 bytes");
ZEPGDI_STATIC_ASSERT(sizeof(LOGPEN) == 16, "LOGPEN is 16 bytes");
ZEPGDI_STATIC_ASSERT(sizeof(RECT) == 16, "RECT is 16 bytes");
ZEPGDI_STATIC_ASSERT(sizeof(METAFILEPICT) == 16, "METAFILEPICT is 16 bytes");
ZEPGDI_STATIC_ASSERT(sizeof(HGDIOBJ) == 4, "handles are 32-bit");
#endif

/* ---- Constants -------------------------------------------------------- */

/* Casts that C++ callers see as static_cast (no old-style cast warning). */
#ifdef __cplusplus
#define ZEPGDI_CAST(type, value) (static_cast<type>(value))
#else
#define ZEPGDI_CAST(type, value) ((type)(value))
#endif

#define RGB(r, g, b)                                                        \
  ZEPGDI_CAST(COLORREF, ZEPGDI_CAST(DWORD, ZEPGDI_CAST(BYTE, r)) |          \
                            ZEPGDI_CAST(DWORD, ZEPGDI_CAST(BYTE, g)) << 8 | \
                            ZEPGDI_CAST(DWORD, ZEPGDI_CAST(BYTE, b)) << 16)
#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu

/* Stock objects (GetStockObject). */
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14

/* Pen styles. */
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

/* Brush styles. */
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2

/* Background modes. */
#define TRANSPARENT 1
#define OPAQUE 2

/* Text alignment. */
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

/* Mapping modes. */
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

/* Device capabilities (GetDeviceCaps). */
#define TECHNOLOGY 2
#define HORZSIZE 4 /* millimetres */
#define VERTSIZE 6
#define HORZRES 8 /* pixels */
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define DT_RASDISPLAY 1 /* raster device */
#define DT_RASPRINTER 2 /* vector (document) device */
#define DT_METAFILE 5   /* recording */

/* Fonts. */
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_LH_ANGLES 0x10
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define VARIABLE_PITCH 2
#define FF_SWISS 0x20

/* Global memory. */
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

/* Clipboard formats. */
#define CF_TEXT 1
#define CF_METAFILEPICT 3

/* Files. */
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define INVALID_HANDLE_VALUE ZEPGDI_CAST(HANDLE, 0xFFFFFFFFu)
#define INVALID_FILE_SIZE 0xFFFFFFFFu

/* Our own: vector document kinds and object kinds. */
#define ZEP_VECTOR_SVG 1
#define ZEP_VECTOR_PDF 2

#define ZEP_OBJ_ANY 0       /* every kind below */
#define ZEP_OBJ_PEN 1       /* CreatePen */
#define ZEP_OBJ_BRUSH 2     /* CreateBrushIndirect */
#define ZEP_OBJ_FONT 3      /* CreateFontIndirectA */
#define ZEP_OBJ_RECORDING 4 /* CreateMetaFileA, until closed or deleted */
#define ZEP_OBJ_METAFILE 5  /* CloseMetaFile, SetMetaFileBitsEx, GetMetaFileA */
#define ZEP_OBJ_DC 6        /* ZepCreateRasterDC, ZepCreateVectorDC */
#define ZEP_OBJ_GLOBAL 7    /* GlobalAlloc */
#define ZEP_OBJ_FILE 8      /* CreateFileA */

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Metafiles -------------------------------------------------------- */

/* A recording on the named file, or in memory for NULL.  A disk recording
   creates (empties) the file at once, holds it open with no sharing and
   writes it whole at CloseMetaFile; 0 when the file cannot be created (a
   missing folder) or is held open. */
ZEPGDI_API HDC ZepCreateMetaFileA(LPCSTR pszFile);
/* Ends the recording and gives its metafile.  The recording context is gone
   afterwards in every case.  0 when the metafile could not be completed: for
   a disk recording the file could not be written and is left empty. */
ZEPGDI_API HMETAFILE ZepCloseMetaFile(HDC hdc);
/* Releases the handle; a disk metafile's file stays. */
ZEPGDI_API BOOL ZepDeleteMetaFile(HMETAFILE hmf);
/* A metafile read from a disk file (no placeable header); 0 when the file
   is missing, held open without sharing, or not a valid metafile. */
ZEPGDI_API HMETAFILE ZepGetMetaFileA(LPCSTR lpName);
/* The metafile's bytes: the size needed for lpData NULL, else the count
   copied (at most cbBuffer). */
ZEPGDI_API UINT ZepGetMetaFileBitsEx(HMETAFILE hMF, UINT cbBuffer, LPVOID lpData);
/* A metafile from bytes; 0 unless they begin with a valid header (type 1 or
   2, header size 9, version 0x0100 or 0x0300, mtSize within cbBuffer). */
ZEPGDI_API HMETAFILE ZepSetMetaFileBitsEx(UINT cbBuffer, const BYTE* lpData);
/* The player's bounds: a metafile's cost grows linearly with its size.  Its
   object table holds at most ZEP_PLAYER_MAX_OBJECTS objects (slots 0 to
   0xFFFE; an object created beyond them is deleted at once and its slot
   names nothing), and a context saves at most ZEP_MAX_SAVED_STATES states. */
#define ZEP_PLAYER_MAX_OBJECTS 0xFFFF
#define ZEP_MAX_SAVED_STATES 1024
/* Plays the records into a raster or vector device or into a recording.
   FALSE, with nothing played, when a record runs past the end, is shorter
   than its parameters or the EOF record is missing.  Unknown records are
   skipped.  Objects the metafile creates are deleted at the end and the
   context's pen, brush and font are selected back. */
ZEPGDI_API BOOL ZepPlayMetaFile(HDC hdc, HMETAFILE hmf);

/* ---- Device contexts -------------------------------------------------- */

ZEPGDI_API BOOL ZepSetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
ZEPGDI_API BOOL ZepSetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
ZEPGDI_API BOOL ZepSetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
ZEPGDI_API BOOL ZepSetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
/* The previous mode (1 on a recording); 0 on failure. */
ZEPGDI_API int ZepSetMapMode(HDC hdc, int iMode);
/* The new depth of saved states (>= 1; always 1 on a recording, as the
   Windows GDI answers there); 0 on failure, and once ZEP_MAX_SAVED_STATES
   states are saved (nothing recorded then). */
ZEPGDI_API int ZepSaveDC(HDC hdc);
/* nSavedDC < 0: that many states back; > 0: the state SaveDC numbered so.
   A recording records any level and returns TRUE. */
ZEPGDI_API BOOL ZepRestoreDC(HDC hdc, int nSavedDC);
/* HORZRES, VERTRES, HORZSIZE, VERTSIZE, LOGPIXELSX/Y, BITSPIXEL, PLANES,
   TECHNOLOGY; 0 for anything else and for recordings (except TECHNOLOGY). */
ZEPGDI_API int ZepGetDeviceCaps(HDC hdc, int index);
/* Releases a raster or vector device (a vector device writes its document
   now: FALSE when that fails) or discards a recording. */
ZEPGDI_API BOOL ZepDeleteDC(HDC hdc);

/* Background and text state.  On a recording the setters return 1, as the
   Windows GDI does there; elsewhere the previous value. */
ZEPGDI_API int ZepSetBkMode(HDC hdc, int mode);
ZEPGDI_API COLORREF ZepSetBkColor(HDC hdc, COLORREF color);
ZEPGDI_API COLORREF ZepSetTextColor(HDC hdc, COLORREF color);
ZEPGDI_API UINT ZepSetTextAlign(HDC hdc, UINT align);

/* ---- Objects ---------------------------------------------------------- */

/* PS_SOLID to PS_INSIDEFRAME.  On a device every pen but PS_NULL draws a
   solid border inside the rectangle, at least one device unit wide. */
ZEPGDI_API HPEN ZepCreatePen(int iStyle, int cWidth, COLORREF color);
/* BS_SOLID, BS_NULL, BS_HATCHED (drawn solid on a device). */
ZEPGDI_API HBRUSH ZepCreateBrushIndirect(const LOGBRUSH* plbrush);
ZEPGDI_API HFONT ZepCreateFontIndirectA(const LOGFONTA* lplf);
ZEPGDI_API HGDIOBJ ZepGetStockObject(int i);
/* LOGPEN, LOGBRUSH or LOGFONTA of the object: the size for pv NULL, else
   the bytes written (at most c).  A face name is written up to its NUL; the
   bytes after it are left as they were, and a full LOGFONTA gets a NUL in
   its last byte. */
ZEPGDI_API int ZepGetObjectA(HANDLE h, int c, LPVOID pv);
/* The previously selected object of that kind; 0 on failure. */
ZEPGDI_API HGDIOBJ ZepSelectObject(HDC hdc, HGDIOBJ h);
/* A stock object stays (TRUE).  An object still selected somewhere is
   released once it is no longer selected (TRUE); until then GetObjectA still
   describes it, but it cannot be selected again.  Each recording that holds
   the object records META_DELETEOBJECT now, unless it has the object
   selected: then it records nothing and keeps the slot taken. */
ZEPGDI_API BOOL ZepDeleteObject(HGDIOBJ ho);

/* ---- Drawing ---------------------------------------------------------- */

/* On a device: fills the area between the corners (either order) with the
   brush, then the pen's border inside it.  A device pixel is painted when
   its centre lies inside: left and top edges in, right and bottom out. */
ZEPGDI_API BOOL ZepRectangle(HDC hdc, int left, int top, int right, int bottom);
/* (x, y) is the top left (TA_LEFT) or top centre (TA_CENTER) of the text
   cell; TA_RIGHT, TA_BOTTOM and TA_BASELINE are drawn as TA_LEFT | TA_TOP,
   and no background is painted.  c from 0 to 32767 bytes. */
ZEPGDI_API BOOL ZepTextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);

/* ---- Global memory ---------------------------------------------------- */

/* A block of dwBytes, always zero-filled; every block is reached through
   GlobalLock, also one asked for as GMEM_FIXED.  0 above 0x7FFFFFFF bytes,
   the most a 32-bit Windows process can ask for. */
ZEPGDI_API HGLOBAL ZepGlobalAlloc(UINT uFlags, SIZE_T dwBytes);
/* NULL for a block of 0 bytes. */
ZEPGDI_API LPVOID ZepGlobalLock(HGLOBAL hMem);
/* TRUE while the block stays locked. */
ZEPGDI_API BOOL ZepGlobalUnlock(HGLOBAL hMem);
ZEPGDI_API SIZE_T ZepGlobalSize(HGLOBAL hMem);
/* NULL on success, the handle on failure. */
ZEPGDI_API HGLOBAL ZepGlobalFree(HGLOBAL hMem);

/* ---- Clipboard (process-wide) ----------------------------------------- */

/* Fails while another thread has the clipboard open. */
ZEPGDI_API BOOL ZepOpenClipboard(HWND hWndNewOwner);
/* Releases what the clipboard holds (for CF_METAFILEPICT the block and the
   metafile inside it); only while open. */
ZEPGDI_API BOOL ZepEmptyClipboard(void);
/* Takes ownership of a global block; only while open. */
ZEPGDI_API HANDLE ZepSetClipboardData(UINT uFormat, HANDLE hMem);
/* Only while open; the clipboard keeps ownership. */
ZEPGDI_API HANDLE ZepGetClipboardData(UINT uFormat);
ZEPGDI_API BOOL ZepIsClipboardFormatAvailable(UINT format);
ZEPGDI_API BOOL ZepCloseClipboard(void);

/* ---- Rectangles ------------------------------------------------------- */

ZEPGDI_API BOOL ZepCopyRect(LPRECT lprcDst, const RECT* lprcSrc);

/* ---- Files ------------------------------------------------------------ */

/* Over POSIX.  No sharing (dwShareMode 0) holds the file exclusively: a
   second open of it, by this process or another that uses this layer,
   fails without changing it.  Names are passed to the system as given. */
ZEPGDI_API HANDLE ZepCreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                 LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                 DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                 HANDLE hTemplateFile);
ZEPGDI_API BOOL ZepCloseHandle(HANDLE hObject);
/* INVALID_FILE_SIZE on failure. */
ZEPGDI_API DWORD ZepGetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
ZEPGDI_API BOOL ZepReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                            LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
ZEPGDI_API BOOL ZepWriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                             LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
/* There are no short names: an existing file's or folder's short form is its
   own name.  Its length; the size needed (with the NUL) when cchBuffer is
   too small; 0 when it does not exist. */
ZEPGDI_API DWORD ZepGetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer);

/* ---- Our own ---------------------------------------------------------- */

/* A raster device of widthPx x heightPx pixels reporting widthMm x heightMm
   millimetres (HORZRES, VERTRES, HORZSIZE, VERTSIZE; LOGPIXELSX/Y derived,
   0 where a size is 0), filled with argbFill (0xAARRGGBB).  0 for a negative
   or too large size.  Released with DeleteDC. */
ZEPGDI_API HDC ZepCreateRasterDC(int widthPx, int heightPx, int widthMm, int heightMm,
                                 DWORD argbFill);
/* The device's pixels, 0xAARRGGBB premultiplied, rows strideBytes apart;
   NULL for anything but a raster device. */
ZEPGDI_API const DWORD* ZepGetRasterPixels(HDC hdc, int* width, int* height, int* strideBytes);
ZEPGDI_API BOOL ZepWriteRasterPng(HDC hdc, LPCSTR path);
/* An SVG or PDF page of widthMm100 x heightMm100 hundredths of a
   millimetre, one device unit each; written to path by DeleteDC.  The device
   reports HORZSIZE as the width in whole millimetres rounded up and HORZRES
   as 100 times that (likewise VERTSIZE, VERTRES), so that it has exactly 100
   units per millimetre; LOGPIXELSX/Y are 2540. */
ZEPGDI_API HDC ZepCreateVectorDC(int kind, LPCSTR path, int widthMm100, int heightMm100);
/* Live objects of one ZEP_OBJ_* kind (stock objects not counted); an object
   deleted while still selected counts until it is released. */
ZEPGDI_API UINT ZepCountLiveObjects(int kind);
/* Closes the clipboard and releases everything it holds (for tests). */
ZEPGDI_API void ZepClipboardReset(void);

#ifdef __cplusplus
}
#endif

/* ---- The Windows names ------------------------------------------------ */

/* The library exports its calls under the prefix Zep only, so that a host's
   own function named Rectangle or ReadFile never captures them.  Callers use
   the Windows names, which stand for the prefixed calls; a host that defines
   functions of those names itself defines ZEPGDI_NO_WINDOWS_NAMES before
   including this header and calls the prefixed names. */
#ifndef ZEPGDI_NO_WINDOWS_NAMES
#define CreateMetaFileA ZepCreateMetaFileA
#define CloseMetaFile ZepCloseMetaFile
#define DeleteMetaFile ZepDeleteMetaFile
#define GetMetaFileA ZepGetMetaFileA
#define GetMetaFileBitsEx ZepGetMetaFileBitsEx
#define SetMetaFileBitsEx ZepSetMetaFileBitsEx
#define PlayMetaFile ZepPlayMetaFile
#define SetWindowExtEx ZepSetWindowExtEx
#define SetWindowOrgEx ZepSetWindowOrgEx
#define SetViewportExtEx ZepSetViewportExtEx
#define SetViewportOrgEx ZepSetViewportOrgEx
#define SetMapMode ZepSetMapMode
#define SaveDC ZepSaveDC
#define RestoreDC ZepRestoreDC
#define GetDeviceCaps ZepGetDeviceCaps
#define DeleteDC ZepDeleteDC
#define SetBkMode ZepSetBkMode
#define SetBkColor ZepSetBkColor
#define SetTextColor ZepSetTextColor
#define SetTextAlign ZepSetTextAlign
#define CreatePen ZepCreatePen
#define CreateBrushIndirect ZepCreateBrushIndirect
#define CreateFontIndirectA ZepCreateFontIndirectA
#define GetStockObject ZepGetStockObject
#define GetObjectA ZepGetObjectA
#define SelectObject ZepSelectObject
#define DeleteObject ZepDeleteObject
#define Rectangle ZepRectangle
#define TextOutA ZepTextOutA
#define GlobalAlloc ZepGlobalAlloc
#define GlobalLock ZepGlobalLock
#define GlobalUnlock ZepGlobalUnlock
#define GlobalSize ZepGlobalSize
#define GlobalFree ZepGlobalFree
#define OpenClipboard ZepOpenClipboard
#define EmptyClipboard ZepEmptyClipboard
#define SetClipboardData ZepSetClipboardData
#define GetClipboardData ZepGetClipboardData
#define IsClipboardFormatAvailable ZepIsClipboardFormatAvailable
#define CloseClipboard ZepCloseClipboard
#define CopyRect ZepCopyRect
#define CreateFileA ZepCreateFileA
#define CloseHandle ZepCloseHandle
#define GetFileSize ZepGetFileSize
#define ReadFile ZepReadFile
#define WriteFile ZepWriteFile
#define GetShortPathNameA ZepGetShortPathNameA
#endif

/* The render calls: metafiles as SVG, PDF, EPS, PNG or placeable WMF. */
#include "zepgdi_render.h"

#endif /* ZEPGDI_H */
