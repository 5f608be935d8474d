// One picture to one file.  WMF goes through the library's own disk output
// (CBO_FILE, with the placeable header unless --plain); SVG, PDF and PNG are
// drawn into the platform layer's devices.  Either way the library writes a
// temporary file in the target's folder, which is renamed over the target
// only when it is complete.
#include "output.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "request.h"

namespace codabar {
namespace {

std::atomic<unsigned> temporaryCounter{0};

std::string temporaryName(const std::string& folder) {
  char name[64];
  std::snprintf(name, sizeof name, ".codabar-%lu-%u.tmp", processId(), temporaryCounter++);
  return folder + name;
}

// The library writes the disk metafile itself; the file name must fit the
// record's 260 bytes.
int drawWmf(BARCODEPARAMS record, const std::string& path) {
  if (path.size() >= sizeof record.achFile) return CBE_FILENAME;
  record.lOutput = CBO_FILE;
  std::memcpy(record.achFile, path.c_str(), path.size() + 1);
  METAFILEPICT picture{};
  return ZEPCODABAR(&record, &picture);
}

bool copyToStdout(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read back the temporary file '" + path + "'";
    return false;
  }
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const size_t got = static_cast<size_t>(in.gcount());
    if (got != 0 && std::fwrite(buffer.data(), 1, got, stdout) != got) {
      *error = "cannot write to standard output";
      return false;
    }
  }
  if (std::fflush(stdout) != 0) {
    *error = "cannot write to standard output";
    return false;
  }
  return true;
}

// Why the library could not make its file in folder.
std::string folderProblem(const std::string& folder, const std::string& temporary) {
  const std::string where = folder.empty() ? "." : folder;
  std::error_code ec;
  if (!std::filesystem::is_directory(where, ec)) return "the folder '" + where + "' does not exist";
  if (temporary.size() >= sizeof(BARCODEPARAMS::achFile))
    return "the library takes file names of at most 259 bytes; use a shorter path";
  return "the folder '" + where + "' is not writable, or the disk is full";
}

std::string messageOf(const BARCODEPARAMS& record) {
  return quoted(std::string(record.achMsg, std::min<size_t>(record.lMsgLen, sizeof record.achMsg)));
}

}  // namespace

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of(
#ifdef _WIN32
      "/\\:"
#else
      "/"
#endif
  );
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string safeName(const std::string& message) {
  std::string name;
  for (char c : message) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '+' || c == '.';
    name += keep ? c : '_';
  }
  if (name.empty() || name[0] == '.') name.insert(name.begin(), '_');
  return name;
}

WriteResult writePicture(const BARCODEPARAMS& record, Format format, const std::string& path,
                         const Options& options) {
  WriteResult result;
  const bool toStdout = path == "-";
  std::string folder;
  if (toStdout) {
    std::error_code ignored;
    folder = std::filesystem::temp_directory_path(ignored).string();
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  } else {
    folder = folderOf(path);
  }
  const std::string temporary = temporaryName(folder);

  std::string detail;
  const int code = format == Format::Wmf ? drawWmf(record, temporary)
                                         : renderToDevice(format, record, temporary, options.dpiX,
                                                          options.dpiY, &detail);
  const std::string shown = toStdout ? "standard output" : path;
  const std::string prefix = messageOf(record) + ": cannot write '" + shown + "': ";
  if (code != CBE_OK) {
    removeFile(temporary);
    if (code == -1) {
      result.error = prefix + detail;
    } else if (code == CBE_FILENAME || code == CBE_NORECORDING) {
      // The library saw only the temporary name; speak of the folder instead.
      result.error = prefix + folderProblem(folder, temporary);
    } else {
      result.error = explainCode(code, record, shown);
      result.refused = true;
    }
    return result;
  }
  if (toStdout) {
    const bool copied = copyToStdout(temporary, &result.error);
    removeFile(temporary);
    result.ok = copied;
    return result;
  }
  const std::string failure = replaceFile(temporary, path);
  if (!failure.empty()) {
    removeFile(temporary);
    result.error = prefix + failure;
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace codabar
