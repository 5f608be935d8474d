// The file calls over POSIX, through the layer's file helpers.
#include "system/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "objects/handles.h"
#include "system/faults.h"

namespace zepgdi {
namespace {

// Its fields are set and read under its lock (see Held), which a read or
// write holds throughout, so that a close never takes the descriptor from
// under it.
struct File : Object {
  using Object::Object;
  int fd = -1;
  bool canRead = false;
  bool canWrite = false;
  uint32_t liveUnder = 0;  // its handle while open, else 0
};

using HeldFile = Held<File>;

struct Disposition {
  int createFlags;
  bool truncate;
};

bool dispositionOf(DWORD d, Disposition* out) {
  switch (d) {
    case CREATE_NEW:
      *out = {O_CREAT | O_EXCL, false};
      return true;
    case CREATE_ALWAYS:
      *out = {O_CREAT, true};
      return true;
    case OPEN_EXISTING:
      *out = {0, false};
      return true;
    case OPEN_ALWAYS:
      *out = {O_CREAT, false};
      return true;
    case TRUNCATE_EXISTING:
      *out = {0, true};
      return true;
    default:
      return false;
  }
}

// ReadFile's and WriteFile's common part: up to count bytes moved by
// once(fd, at, n) through a file opened for it (allowed), *moved set to the
// count moved (0 on failure).  A fault planned for call moves half of them.
template <typename Move>
BOOL moveBytes(HANDLE hFile, bool File::*allowed, Call call, const void* buffer, DWORD count,
               LPDWORD moved, Move&& once) {
  if (moved != nullptr) *moved = 0;
  const HeldFile f(hFile, Kind::File);
  if (!f || !(f.get()->*allowed) || (buffer == nullptr && count != 0)) return FALSE;
  size_t wanted = count;
  if (faultFor(call, static_cast<int>(std::min<DWORD>(count, INT32_MAX)))) wanted /= 2;
  const int fd = f->fd;
  const ssize_t done = transferAll(wanted, [&](size_t at, size_t n) { return once(fd, at, n); });
  if (done < 0) return FALSE;
  if (moved != nullptr) *moved = static_cast<DWORD>(done);
  return TRUE;
}

}  // namespace
}  // namespace zepgdi

using namespace zepgdi;

extern "C" {

HANDLE ZepCreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                      LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                      DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  (void)lpSecurityAttributes;
  (void)dwFlagsAndAttributes;
  (void)hTemplateFile;
  if (faultFor(Call::CreateFileA, static_cast<int>(dwDesiredAccess))) return INVALID_HANDLE_VALUE;
  Disposition disposition;
  if (lpFileName == nullptr || !dispositionOf(dwCreationDisposition, &disposition)) {
    return INVALID_HANDLE_VALUE;
  }
  const bool canRead = (dwDesiredAccess & GENERIC_READ) != 0;
  const bool canWrite = (dwDesiredAccess & GENERIC_WRITE) != 0;
  // Emptying the file needs a descriptor that may write.
  const bool writes = canWrite || disposition.truncate;
  const int mode = writes ? (canRead || !canWrite ? O_RDWR : O_WRONLY) : O_RDONLY;
  const int fd = openRegularFile(lpFileName, mode | disposition.createFlags,
                                 dwShareMode == 0 ? LOCK_EX : LOCK_SH, disposition.truncate);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  File* f = reserve<File>(Kind::File);
  if (f == nullptr) {
    ::close(fd);
    return INVALID_HANDLE_VALUE;
  }
  {
    SpinGuard guard(f->lock);
    f->fd = fd;
    f->canRead = canRead;
    f->canWrite = canWrite;
    f->liveUnder = f->handle.load(std::memory_order_relaxed);
  }
  return publish(f);
}

// The check of the handle and the end of the file are one step under the
// file's lock, so a second close racing the first, or a stale handle,
// closes nothing.
BOOL ZepCloseHandle(HANDLE hObject) {
  File* f = nullptr;
  int fd = -1;
  {
    const HeldFile held(hObject, Kind::File);
    if (!held) return FALSE;
    f = held.get();
    fd = f->fd;
    f->fd = -1;
    f->liveUnder = 0;
  }
  ::close(fd);
  retire(f);
  return TRUE;
}

DWORD ZepGetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  if (faultFor(Call::GetFileSize)) return INVALID_FILE_SIZE;
  const HeldFile f(hFile, Kind::File);
  struct stat st;
  if (!f || ::fstat(f->fd, &st) != 0) return INVALID_FILE_SIZE;
  const auto size = static_cast<uint64_t>(st.st_size);
  if (lpFileSizeHigh != nullptr) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  return static_cast<DWORD>(size);
}

BOOL ZepReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                 LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
  (void)lpOverlapped;
  auto* out = static_cast<uint8_t*>(lpBuffer);
  return moveBytes(hFile, &File::canRead, Call::ReadFile, lpBuffer, nNumberOfBytesToRead,
                   lpNumberOfBytesRead,
                   [out](int fd, size_t at, size_t n) { return ::read(fd, out + at, n); });
}

BOOL ZepWriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                  LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  (void)lpOverlapped;
  const auto* in = static_cast<const uint8_t*>(lpBuffer);
  return moveBytes(hFile, &File::canWrite, Call::WriteFile, lpBuffer, nNumberOfBytesToWrite,
                   lpNumberOfBytesWritten,
                   [in](int fd, size_t at, size_t n) { return ::write(fd, in + at, n); });
}

DWORD ZepGetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer) {
  if (faultFor(Call::GetShortPathNameA)) return 0;
  if (lpszLongPath == nullptr) return 0;
  struct stat st;
  if (::stat(lpszLongPath, &st) != 0) return 0;
  const size_t length = std::strlen(lpszLongPath);
  if (length >= UINT32_MAX) return 0;
  if (lpszShortPath == nullptr || cchBuffer <= length) return static_cast<DWORD>(length + 1);
  std::memmove(lpszShortPath, lpszLongPath, length + 1);
  return static_cast<DWORD>(length);
}

}  // extern "C"
