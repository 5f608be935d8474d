/* A host program in C, built against the two public headers only: it
   records a metafile, reads its bits, plays them into a raster device and
   checks the pixels. */
#include <stdio.h>
#include <string.h>

#include "zepcbr32.h"
#include "zepgdi.h"

static int failures = 0;

static void check(int ok, const char* what) {
  if (!ok) {
    printf("FAILED: %s\n", what);
    ++failures;
  }
}

int main(void) {
  LOGBRUSH red;
  HDC rec, raster;
  HBRUSH brush;
  HMETAFILE mf, copy;
  BYTE bits[256];
  UINT size;
  const DWORD* pixels;
  int width = 0, height = 0, stride = 0, x, y;
  METAFILEPICT picture;

  red.lbStyle = BS_SOLID;
  red.lbColor = RGB(255, 0, 0);
  red.lbHatch = 0;

  /* A 10 x 10 frame with y up, a red square in its top-left quarter. */
  rec = CreateMetaFileA(NULL);
  check(rec != 0, "CreateMetaFileA");
  brush = CreateBrushIndirect(&red);
  SetWindowExtEx(rec, 10, -10, NULL);
  SetWindowOrgEx(rec, 0, 0, NULL);
  SelectObject(rec, GetStockObject(NULL_PEN));
  SelectObject(rec, brush);
  Rectangle(rec, 0, 0, 5, -5);
  SelectObject(rec, GetStockObject(WHITE_BRUSH));
  mf = CloseMetaFile(rec);
  check(mf != 0, "CloseMetaFile");
  DeleteObject(brush);

  size = GetMetaFileBitsEx(mf, 0, NULL);
  check(size > 18 && size <= sizeof bits, "GetMetaFileBitsEx size");
  check(GetMetaFileBitsEx(mf, sizeof bits, bits) == size, "GetMetaFileBitsEx bytes");
  check(bits[0] == 1 && bits[2] == 9 && bits[5] == 3, "the header");
  DeleteMetaFile(mf);
  copy = SetMetaFileBitsEx(size, bits);
  check(copy != 0, "SetMetaFileBitsEx");

  /* Played into 20 x 20 pixels: the square covers pixels 0..9 both ways. */
  memset(&picture, 0, sizeof picture);
  picture.mm = MM_ANISOTROPIC;
  raster = ZepCreateRasterDC(20, 20, 20, 20, 0xFFFFFFFFu);
  check(raster != 0, "ZepCreateRasterDC");
  SetMapMode(raster, picture.mm);
  SetViewportExtEx(raster, 20, 20, NULL);
  check(PlayMetaFile(raster, copy), "PlayMetaFile");
  pixels = ZepGetRasterPixels(raster, &width, &height, &stride);
  check(pixels != NULL && width == 20 && height == 20, "ZepGetRasterPixels");
  if (pixels != NULL) {
    for (y = 0; y < 20; ++y) {
      for (x = 0; x < 20; ++x) {
        const DWORD rgb = pixels[y * (stride / 4) + x] & 0xFFFFFFu;
        const DWORD want = (x < 10 && y < 10) ? 0xFF0000u : 0xFFFFFFu;
        if (rgb != want) {
          printf("pixel %d,%d is %06lx, not %06lx\n", x, y, (unsigned long)rgb,
                 (unsigned long)want);
          ++failures;
        }
      }
    }
  }
  DeleteDC(raster);
  DeleteMetaFile(copy);
  check(ZepCountLiveObjects(ZEP_OBJ_ANY) == 0, "nothing left alive");
  printf("%s\n", failures == 0 ? "passed" : "failed");
  return failures == 0 ? 0 : 1;
}
