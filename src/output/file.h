// The disk file of CBO_FILE: made before the recording starts, so that the
// recording is written under its short path form.
#pragma once

#include <array>
#include <string_view>

#include "request/limits.h"

namespace zep {

struct DiskFile {
  // NUL-terminated short path form; set by createDiskFile (a call to any
  // other target never clears it).
  std::array<char, kFileNameSize> shortName;
};

// Creates (or empties) the file name, then takes its short path form.
// Returns 0, or CBE_FILENAME when the name has no short path form that fits
// achFile's 260 bytes.
int createDiskFile(std::string_view name, DiskFile& file);

// Leaves the named file empty.
void emptyFile(const char* name);

}  // namespace zep
