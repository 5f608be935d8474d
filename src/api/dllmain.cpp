// The Windows loader's entry routine hands every notification to LIBMAIN.
#include <windows.h>

#include "zepcbr32.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  return LIBMAIN(instance, reason, nullptr) != 0;
}
