/* The host's own functions with Windows names, as code ported from Windows
   often has them.  Linked into a second build of the C host (c_host_targets.c
   with ZEP_HOST_WINDOWS_NAMES) and exported from it, so that a library call
   by one of these names would reach them: the library must call its own
   prefixed functions instead, and these must never run. */
#include <stddef.h>

int zep_host_calls = 0;

int Rectangle(void* dc, int left, int top, int right, int bottom) {
  (void)dc, (void)left, (void)top, (void)right, (void)bottom;
  return ++zep_host_calls, 0;
}

int TextOutA(void* dc, int x, int y, const char* text, int count) {
  (void)dc, (void)x, (void)y, (void)text, (void)count;
  return ++zep_host_calls, 0;
}

void* SelectObject(void* dc, void* object) {
  (void)dc, (void)object;
  return ++zep_host_calls, NULL;
}

void* CreateFileA(const char* name, unsigned access, unsigned share, void* security,
                  unsigned disposition, unsigned flags, void* model) {
  (void)name, (void)access, (void)share, (void)security, (void)disposition, (void)flags,
      (void)model;
  return ++zep_host_calls, NULL;
}

int ReadFile(void* file, void* bytes, unsigned count, unsigned* done, void* overlapped) {
  (void)file, (void)bytes, (void)count, (void)done, (void)overlapped;
  return ++zep_host_calls, 0;
}

int WriteFile(void* file, const void* bytes, unsigned count, unsigned* done, void* overlapped) {
  (void)file, (void)bytes, (void)count, (void)done, (void)overlapped;
  return ++zep_host_calls, 0;
}

int CloseHandle(void* file) {
  (void)file;
  return ++zep_host_calls, 0;
}
