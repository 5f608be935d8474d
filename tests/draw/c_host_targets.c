/* A C host built only against the two public headers: the same request
   delivered to each of the four targets gives the same picture.  The picture
   from the clipboard, the disk file and the handle is played into a 600-dpi
   raster device exactly as the device target places it, and every pixel
   must equal those of the device target, in every orientation. */
#define _POSIX_C_SOURCE 200809L
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "zepcbr32.h"
#include "zepgdi.h"

enum { kPixels = 3000, kMillimetres = 127 };

static int failures = 0;

/* Counts a failure and goes on, so one run reports each target and orientation. Checks outside the
   orientation loop pass -1. */
static void expect(int ok, const char* what, int orientation) {
  if (!ok) {
    printf("FAILED (orientation %d): %s\n", orientation, what);
    ++failures;
  }
}

/* 600 dpi: 3000 pixels over 127 mm. */
static HDC newDevice(void) {
  /* The grey ground is not counted by blackPixels, so black comes only from what is drawn. */
  return ZepCreateRasterDC(kPixels, kPixels, kMillimetres, kMillimetres, 0xFF808080u);
}

static void playLikeTheDeviceTarget(HDC dc, HMETAFILE mf, const METAFILEPICT* picture) {
  /* Pixels per millimetre, divided as double and then cut to float; extents are in hundredths of a
     millimetre. An extent of 4000 gives 944.88, so 945 pixels. */
  const double px = (float)((double)kPixels / kMillimetres);
  const int saved = SaveDC(dc);
  /* The mode must be set first, since SetViewportExtEx has no effect in a fixed mapping mode. */
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportOrgEx(dc, 0, 0, NULL);
  /* nearbyint rounds halves to even in the default rounding mode */
  SetViewportExtEx(dc, (int)nearbyint(picture->xExt * px / 100.0),
                   (int)nearbyint(picture->yExt * px / 100.0), NULL);
  PlayMetaFile(dc, mf);
  RestoreDC(dc, saved);
}

static int samePixels(HDC a, HDC b) {
  int w1, h1, s1, w2, h2, s2;
  const DWORD* p1 = ZepGetRasterPixels(a, &w1, &h1, &s1);
  const DWORD* p2 = ZepGetRasterPixels(b, &w2, &h2, &s2);
  /* The pointers are tested first, so the sizes are read only when both calls gave pixels. The
     stride is in bytes, and whole rows are compared. */
  return p1 && p2 && w1 == w2 && h1 == h2 && s1 == s2 &&
         memcmp(p1, p2, (size_t)s1 * (size_t)h1) == 0;
}

static int blackPixels(HDC dc) {
  int w, h, s, n = 0, i;
  const DWORD* p = ZepGetRasterPixels(dc, &w, &h, &s);
  /* Walks the raster as one run of w * h pixels, which needs rows without padding. The mask drops
     the top byte; no pixels gives 0. */
  for (i = 0; p && i < w * h; ++i) n += (p[i] & 0xFFFFFFu) == 0;
  return n;
}

int main(void) {
  /* mkdtemp writes the final name into this array, so it cannot be a string literal. */
  char folder[] = "/tmp/zep-c-host-XXXXXX";
  int m;
  if (mkdtemp(folder) == NULL) return 1;
  for (m = 0; m < 4; ++m) {
    BARCODEPARAMS p;
    METAFILEPICT picture;
    HDC reference = newDevice(), other;
    HGLOBAL block;
    HMETAFILE mf;
    char name[200];

    /* Fields not set below stay 0, which selects the defaults such as the ratio 2.5 and a white
       background. */
    memset(&p, 0, sizeof p);
    p.lMsgLen = 8;
    memcpy(p.achMsg, "A401567B", 8);
    p.lFlags = CBF_QUIETZONE | CBF_BEARER | CBF_DEVICESNAP;
    p.lDpiX = p.lDpiY = 600;
    p.lOrient = m;
    strcpy(p.achFont, "Liberation Sans");

    p.lOutput = CBO_DC;
    p.hDC = reference;
    expect(ZEPCODABAR(&p, &picture) == CBE_OK, "device target", m);
    /* Two untouched rasters would also compare equal, so the reference must be shown to hold a
       picture. */
    expect(blackPixels(reference) > 10000, "the device shows bars", m);

    p.lOutput = CBO_HANDLE;
    expect(ZEPCODABAR(&p, &picture) == CBE_OK, "handle target", m);
    other = newDevice();
    playLikeTheDeviceTarget(other, picture.hMF, &picture);
    expect(samePixels(reference, other), "the handle's picture equals the device's", m);
    /* The handle target leaves the metafile to the caller; a missed delete would show in the final
       count. */
    DeleteMetaFile(picture.hMF);
    DeleteDC(other);

    p.lOutput = CBO_FILE;
    snprintf(name, sizeof name, "%s/c-host-%d.wmf", folder, m);
    memset(p.achFile, 0, sizeof p.achFile);
    /* Copies one byte less than the field, so the zeroed last byte ends the name. */
    strncpy(p.achFile, name, sizeof p.achFile - 1);
    expect(ZEPCODABAR(&p, &picture) == CBE_OK, "file target", m);
    mf = GetMetaFileA(name);
    expect(mf != 0, "the file reads back as a metafile", m);
    other = newDevice();
    playLikeTheDeviceTarget(other, mf, &picture);
    expect(samePixels(reference, other), "the file's picture equals the device's", m);
    DeleteMetaFile(mf);
    DeleteDC(other);
    /* rmdir at the end removes only an empty folder. */
    remove(name);

    p.lOutput = CBO_CLIPBOARD;
    expect(ZEPCODABAR(&p, &picture) == CBE_OK, "clipboard target", m);
    expect(OpenClipboard(0), "the clipboard opens", m);
    block = GetClipboardData(CF_METAFILEPICT);
    expect(block != 0, "the clipboard holds a picture", m);
    if (block != 0) {
      const METAFILEPICT* held = (const METAFILEPICT*)GlobalLock(block);
      other = newDevice();
      /* The extents come from the clipboard block, not from the returned record, so the block is
         tested too. */
      playLikeTheDeviceTarget(other, held->hMF, held);
      expect(samePixels(reference, other), "the clipboard's picture equals the device's", m);
      GlobalUnlock(block);
      DeleteDC(other);
    }
    /* The clipboard owns the block and its metafile, so they are freed by emptying it while it is
       open, not deleted by handle. */
    EmptyClipboard();
    CloseClipboard();
    DeleteDC(reference);
  }
  rmdir(folder);
  expect(ZepCountLiveObjects(ZEP_OBJ_ANY) == 0, "no object left alive", -1);
#ifdef ZEP_HOST_WINDOWS_NAMES
  {
    extern int zep_host_calls;
    expect(zep_host_calls == 0, "the library never called the host's own functions", -1);
  }
#endif
  if (failures == 0) printf("every target delivers the device's picture\n");
  return failures == 0 ? 0 : 1;
}
