/* A host program built against the installed package. */
#include <stdio.h>
#include <string.h>
#include <zepcbr32.h>

int main(void) {
  BARCODEPARAMS params;
  METAFILEPICT picture;
  int32_t code;
  memset(&params, 0, sizeof params);
  memset(&picture, 0, sizeof picture);
  params.lMsgLen = 6;
  memcpy(params.achMsg, "A1234B", 6);
  params.lOutput = CBO_HANDLE;
  code = ZEPCODABAR(&params, &picture);
  printf("result %d, frame %d x %d\n", (int)code, (int)picture.xExt, (int)picture.yExt);
  if (code != ZEP_CONSUMER_EXPECTED_CODE) return 1;
  params.lOutput = 4;
  if (ZEPCODABAR(&params, &picture) != CBE_OUTPUT) return 1;
  return LIBMAIN(0, 1, NULL) == 1 ? 0 : 1;
}
