// The two exported functions.  Nothing is thrown across the boundary.
#include "api/codabar.h"
#include "zepcbr32.h"

extern "C" {

ZEP_EXPORT int32_t ZEPAPI LIBMAIN(ZEPHINSTANCE, uint32_t, void*) { return 1; }

// The call inlined whole, so that the export and the call are one frame.
__attribute__((flatten)) ZEP_EXPORT int32_t ZEPAPI ZEPCODABAR(BARCODEPARAMS* params,
                                                              ZEPMETAFILEPICT* picture) {
  // A missing record names no output target.
  if (params == nullptr || picture == nullptr) return CBE_OUTPUT;
  try {
    return zep::drawCodabar(*params, *picture);
  } catch (...) {
    return CBE_NORECORDING;  // out of memory: nothing was delivered
  }
}

}  // extern "C"
