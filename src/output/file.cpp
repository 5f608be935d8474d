/*
 * Creates and empties disk files, closing each one at once so that it can be opened again by name.
 */
#include "output/file.h"

#include <cstring>

#include "draw/gdi.h"
#include "zepcbr32.h"

namespace zep {
namespace {

HANDLE createEmpty(const char* name) {
  return gdi::CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
}

}  // namespace

int createDiskFile(std::string_view name, DiskFile& file) {
  std::array<char, kFileNameSize> longName{};
  if (name.empty() || name.size() >= longName.size()) return CBE_FILENAME;
  std::memcpy(longName.data(), name.data(), name.size());
  // The file must exist first, because GetShortPathNameA resolves only existing paths.
  gdi::CloseHandle(createEmpty(longName.data()));
  const DWORD length =
      gdi::GetShortPathNameA(longName.data(), file.shortName.data(), kFileNameSize);
  // When the buffer is too small, the returned length is the size needed.
  if (length == 0 || length >= kFileNameSize) return CBE_FILENAME;
  file.shortName[length] = '\0';
  return CBE_OK;
}

void emptyFile(const char* name) { gdi::CloseHandle(createEmpty(name)); }

}  // namespace zep
