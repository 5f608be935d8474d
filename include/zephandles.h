/*
 * zephandles.h - the handle types and the picture record shared by the bar
 * code library's header and the platform layer's header, for builds without
 * the Windows API.  Every handle is a 32-bit value; 0 is never a valid one.
 *
 * The header compiles as C89/C99 and as C++.
 */
#ifndef ZEPHANDLES_H
#define ZEPHANDLES_H

#include <stdint.h>

typedef uint32_t HGDIOBJ;  /* any platform-layer object */
typedef HGDIOBJ HDC;       /* device or recording context */
typedef HGDIOBJ HMETAFILE; /* closed metafile */

/* The Windows picture record, 16 bytes. */
typedef struct tagMETAFILEPICT {
  int32_t mm;    /* mapping mode: 8, MM_ANISOTROPIC */
  int32_t xExt;  /* picture width in 0.01 mm */
  int32_t yExt;  /* picture height in 0.01 mm */
  HMETAFILE hMF; /* the metafile, for CBO_HANDLE; 0 otherwise */
} METAFILEPICT;

#endif /* ZEPHANDLES_H */
