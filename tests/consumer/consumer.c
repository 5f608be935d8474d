/* A host program built against the installed package: one picture to a
   metafile handle, its bytes taken out and the handle freed, as every user
   of CBO_HANDLE does; a refused record explained. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zepcbr32.h>
#include <zepcbr32_explain.h>
#include <zepgdi.h>

int main(void) {
  BARCODEPARAMS params;
  METAFILEPICT picture;
  unsigned char* bytes;
  UINT size;
  int32_t code;
  memset(&params, 0, sizeof params);
  memset(&picture, 0, sizeof picture);
  params.lMsgLen = 6;
  memcpy(params.achMsg, "A1234B", 6);
  params.lOutput = CBO_HANDLE;
  code = ZEPCODABAR(&params, &picture);
  printf("result %d, frame %d x %d\n", (int)code, (int)picture.xExt, (int)picture.yExt);
  if (code != ZEP_CONSUMER_EXPECTED_CODE) return 1;
  if (code == CBE_OK) {
    size = GetMetaFileBitsEx(picture.hMF, 0, NULL);
    bytes = (unsigned char*)malloc(size);
    /* A metafile starts with its 18-byte header: type 1 (memory), 9 words. */
    if (size < 18 || bytes == NULL || GetMetaFileBitsEx(picture.hMF, size, bytes) != size ||
        bytes[0] != 1 || bytes[2] != 9) {
      fprintf(stderr, "no metafile bytes from the handle (%u)\n", size);
      return 1;
    }
    printf("metafile of %u bytes\n", size);
    free(bytes);
    if (!DeleteMetaFile(picture.hMF)) return 1;
  }
  params.lOutput = 4;
  if (ZEPCODABAR(&params, &picture) != CBE_OUTPUT) return 1;
  {
    /* The diagnostic names the field and its range. */
    ZEPEXPLANATION why;
    if (ZepExplainRequest(&params, &why) != CBE_OUTPUT || strcmp(why.achField, "lOutput") != 0 ||
        why.lValue != 4 || why.lMax != 3) {
      fprintf(stderr, "ZepExplainRequest: %s\n", why.achText);
      return 1;
    }
  }
  return LIBMAIN(0, 1, NULL) == 1 ? 0 : 1;
}
