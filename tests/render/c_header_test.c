/* The render header compiles as C on its own, and its records have the
   layout the calls read. */
#include <stddef.h>

#include "zepgdi_render.h"

typedef char optionsAreSixWords[sizeof(ZepRenderOptions) == 24 ? 1 : -1];
typedef char itemsAreFiveWords[sizeof(ZepSheetItem) == 20 ? 1 : -1];
typedef char flagsAreLast[offsetof(ZepRenderOptions, flags) == 20 ? 1 : -1];

static int refuse(void* context, const void* data, size_t size) {
  (void)context;
  (void)data;
  (void)size;
  return 0;
}

int main(void) {
  ZepRenderOptions options = {ZEP_RENDER_SVG, 0, 0, 100, 100, ZEP_RENDER_TRANSPARENT};
  ZepRenderWriter writer = refuse;
  /* No metafile: the call refuses it, and the writer is never called. */
  return ZepRenderMetaFileToWriter(0, &options, writer, NULL) == ZEP_RENDER_EMETAFILE ? 0 : 1;
}
