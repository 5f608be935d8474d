/*
 * zepgdi_recording.h - a recording private to the call that opens it.
 *
 * The bar code library records each picture through these calls rather than
 * through the handle calls of zepgdi.h: the recording and the pens, brushes
 * and fonts made for it are reached by pointer, not by handle, and no other
 * thread can know them, so no call takes a lock or looks a handle up.  Only
 * the closed metafile is published as a handle.  The records are those the
 * handle calls write, by the same recorder; the test build's fault plan
 * fails each call as it fails its handle counterpart (named beside it).
 *
 * Every object belongs to its recording and ends with it: ZepRecClose ends
 * both, and an object must not be used after.
 */
#ifndef ZEPGDI_RECORDING_H
#define ZEPGDI_RECORDING_H

#include "zepgdi.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZepRecording ZepRecording;
typedef struct ZepRecObject ZepRecObject; /* a pen, brush or font */

/* CreateMetaFileA: in memory for NULL; NULL on failure. */
ZEPGDI_API ZepRecording* ZepRecOpen(LPCSTR pszFile);
/* CloseMetaFile: the metafile's handle, 0 on failure; the recording and its
   objects end either way. */
ZEPGDI_API HMETAFILE ZepRecClose(ZepRecording* r);

ZEPGDI_API BOOL ZepRecSetWindowExt(ZepRecording* r, int x, int y); /* SetWindowExtEx */
ZEPGDI_API BOOL ZepRecSetWindowOrg(ZepRecording* r, int x, int y); /* SetWindowOrgEx */
ZEPGDI_API int ZepRecSetBkMode(ZepRecording* r, int mode);
ZEPGDI_API COLORREF ZepRecSetBkColor(ZepRecording* r, COLORREF color);
ZEPGDI_API COLORREF ZepRecSetTextColor(ZepRecording* r, COLORREF color);
ZEPGDI_API UINT ZepRecSetTextAlign(ZepRecording* r, UINT align);
/* Two calls in one, each recorded and failing as its own call would:
   SetWindowExtEx, then SetWindowOrgEx; SetBkMode, then SetBkColor.  FALSE
   when either fails. */
ZEPGDI_API BOOL ZepRecSetWindow(ZepRecording* r, int extX, int extY, int orgX, int orgY);
ZEPGDI_API BOOL ZepRecSetBackground(ZepRecording* r, int mode, COLORREF color);

/* CreatePen, CreateBrushIndirect, CreateFontIndirectA: NULL on failure. */
ZEPGDI_API ZepRecObject* ZepRecCreatePen(ZepRecording* r, int iStyle, int cWidth, COLORREF color);
ZEPGDI_API ZepRecObject* ZepRecCreateBrush(ZepRecording* r, const LOGBRUSH* plbrush);
ZEPGDI_API ZepRecObject* ZepRecCreateFont(ZepRecording* r, const LOGFONTA* lplf);
/* GetStockObject: a stock object, for any recording; NULL for an unknown
   number. */
ZEPGDI_API ZepRecObject* ZepRecStockObject(int i);
/* GetObjectA. */
ZEPGDI_API int ZepRecGetObject(const ZepRecObject* o, int c, LPVOID pv);
/* SelectObject: the object it replaces, NULL on failure. */
ZEPGDI_API ZepRecObject* ZepRecSelect(ZepRecording* r, ZepRecObject* o);

/* The calls above as the bar code library makes them, several in one: each
   part fails as its own call would, and each is asked of the fault plan in
   its turn even when an earlier one has failed. */
/* CreatePen, then CreateBrushIndirect, then SelectObject of the pen and of
   the brush; ZepRecSelectNewBrushAndPen the same with the brush first, made
   and selected.  The objects made, NULL where one cannot be; each selected
   unless its selection fails. */
typedef struct ZepRecPenAndBrush {
  ZepRecObject* pen;
  ZepRecObject* brush;
} ZepRecPenAndBrush;
ZEPGDI_API ZepRecPenAndBrush ZepRecSelectNewPenAndBrush(ZepRecording* r, int iStyle, int cWidth,
                                                        COLORREF color, const LOGBRUSH* plbrush);
ZEPGDI_API ZepRecPenAndBrush ZepRecSelectNewBrushAndPen(ZepRecording* r, const LOGBRUSH* plbrush,
                                                        int iStyle, int cWidth, COLORREF color);
/* CreateFontIndirectA, then SelectObject of the new font: the font, NULL
   when it cannot be made; selected unless the selection fails. */
ZEPGDI_API ZepRecObject* ZepRecSelectNewFont(ZepRecording* r, const LOGFONTA* lplf);
/* GetStockObject, then SelectObject of it: the object it replaces, NULL on
   failure (an unknown number included). */
ZEPGDI_API ZepRecObject* ZepRecSelectStock(ZepRecording* r, int i);
/* GetStockObject, then GetObjectA of it: 0 for an unknown number. */
ZEPGDI_API int ZepRecDescribeStock(int i, int c, LPVOID pv);

ZEPGDI_API BOOL ZepRecRectangle(ZepRecording* r, int left, int top, int right, int bottom);
ZEPGDI_API BOOL ZepRecTextOut(ZepRecording* r, int x, int y, LPCSTR lpString, int c); /* TextOutA */

/* Rectangle for each of count rectangles of one band, in order, each
   recorded and failing as its own Rectangle would: along the x axis
   (alongY 0) rectangle i is (edges[2i], across0, edges[2i+1], across1),
   along the y axis (any other alongY) it is (across0, edges[2i], across1,
   edges[2i+1]).  The number recorded; 0 for a count below 1 or no edges. */
ZEPGDI_API int ZepRecRectangleRow(ZepRecording* r, int alongY, int across0, int across1,
                                  const int* edges, int count);
/* Rectangles laid end to end along one axis, as a bar code's bars with the
   gaps between them: codes holds 2 count bytes, each rectangle's code and
   then its gap's.  The pair's step is steps[code + 256 gap - firstPair]:
   rectangle i starts at start when i is 0, else the advance of rectangle
   i - 1's step on from where that one starts, and ends its own step's
   extent on from its start.  Each is recorded and fails as
   ZepRecRectangleRow would record it, its start as the first of its two
   edges when startFirst is nonzero, else as the second.  Only the steps of
   the pairs used are read.  The number recorded; 0 for a count below 1, no
   codes or no steps. */
typedef struct ZepRunStep {
  int extent;
  int advance;
} ZepRunStep;
typedef struct ZepRectangleRun {
  int alongY;
  int across0, across1;
  int startFirst;
  int start;
  const ZepRunStep* steps;
  int firstPair;
  const unsigned char* codes;
  int count;
} ZepRectangleRun;
ZEPGDI_API int ZepRecRectangleRun(ZepRecording* r, const ZepRectangleRun* run);
/* TextOutA of one character at each of count places of one line, in order,
   each recorded and failing as TextOutA(r, x, y, &text[i], 1) would: along
   the x axis (alongY 0) character i is at (along[i], across), along the y
   axis at (across, along[i]).  The number recorded; 0 for a count below 1,
   no places or no text. */
ZEPGDI_API int ZepRecCharacterRow(ZepRecording* r, int alongY, int across, const int* along,
                                  LPCSTR text, int count);
/* The same for characters whose places step along the line by two steps
   in turn, as a bar code's interpretation line: character 0 is at first,
   and character i + 1 steps[i % 2] on from character i.  The number
   recorded; 0 for a count below 1 or no text. */
typedef struct ZepCharacterRun {
  int alongY;
  int across;
  int first;
  int steps[2];
  const char* text;
  int count;
} ZepCharacterRun;
ZEPGDI_API int ZepRecCharacterRun(ZepRecording* r, const ZepCharacterRun* run);

#ifdef __cplusplus
}
#endif

#endif /* ZEPGDI_RECORDING_H */
