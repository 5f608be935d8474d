// A fixed number of whole calls for an instruction-count profile:
//
//   valgrind --tool=callgrind --toggle-collect=zep_profile_calls zep_profile 10000 12
//
// Each call draws the symbol to a memory handle, copies the bytes out and
// releases the handle, as the handle benchmark does.  Only the calls inside
// zep_profile_calls are counted, after one warm-up call outside it.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "requests.h"
#include "zepcbr32.h"
#include "zepgdi.h"

namespace {

__attribute__((noinline)) int drawCalls(BARCODEPARAMS* params, int calls,
                                        std::vector<uint8_t>* bytes) {
  int failures = 0;
  for (int i = 0; i < calls; ++i) {
    METAFILEPICT picture{};
    if (ZEPCODABAR(params, &picture) != CBE_OK) {
      ++failures;
      continue;
    }
    const UINT size = GetMetaFileBitsEx(picture.hMF, 0, nullptr);
    if (size > bytes->size()) bytes->resize(size);
    GetMetaFileBitsEx(picture.hMF, static_cast<UINT>(bytes->size()), bytes->data());
    DeleteMetaFile(picture.hMF);
  }
  return failures;
}

}  // namespace

// The counted part.
extern "C" __attribute__((noinline)) int zep_profile_calls(BARCODEPARAMS* params, int calls,
                                                           std::vector<uint8_t>* bytes) {
  return drawCalls(params, calls, bytes);
}

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int length = argc > 2 ? std::atoi(argv[2]) : 12;
  if (calls < 0 || length < 3 || length > 100) {
    std::fprintf(stderr, "usage: zep_profile [calls] [length 3-100]\n");
    return 2;
  }
  BARCODEPARAMS params = zepbench::request(length, zepbench::Variant::Plain);
  std::vector<uint8_t> bytes(64 * 1024);
  const int failures = drawCalls(&params, 1, &bytes) + zep_profile_calls(&params, calls, &bytes);
  if (failures != 0) {
    std::fprintf(stderr, "%d calls failed\n", failures);
    return 1;
  }
  return 0;
}
