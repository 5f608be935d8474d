// Writing one picture: into a file without a name (or, where the system has
// none, under a fresh temporary name) beside the target, put in place only
// once whole, so that a file is there whole or not at all.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "zepcbr32.h"

namespace codabar {

struct WriteResult {
  bool ok = false;
  std::string error;                  // the explanation, without the program name
  std::vector<std::string> warnings;  // about a picture written, without the program name;
                                      // none under --quiet
};

// Draws the record as format into path ("-": standard output).
WriteResult writePicture(const BARCODEPARAMS& record, Format format, const std::string& path,
                         const Options& options);

#ifndef _WIN32
class TemporaryGuard;

// A file being made for path, put in place by deliver() once whole.  It is
// made without a name (O_TMPFILE) in path's folder, so that a tool stopped
// by any signal, SIGKILL too, leaves nothing; a file system without such
// files gets a fresh temporary name opened with O_EXCL and O_NOFOLLOW, so
// that nothing planted at the name is followed or written into.  "-" is
// standard output, and an existing FIFO or character device is written into
// as a stream: the file is then made in the temporary folder and copied out
// whole.  Anything else that is not a regular file is refused.
class PendingFile {
 public:
  explicit PendingFile(const std::string& path);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // The file to write, -1 when none could be made (problem() says why).
  int fd() const { return fd_; }
  // Why the file cannot be made or written, without the program name.
  std::string problem() const;
  // Puts the whole file in place; "" or the system's reason it could not.
  std::string deliver();

 private:
  std::string linkUnder(const std::string& name) const;
  std::string copyOut() const;

  std::string path_, folder_, refused_;
  std::string name_;  // the temporary name, "" for a file without one
  std::unique_ptr<TemporaryGuard> guard_;
  bool stream_ = false;
  bool unnamedBeside_ = false;  // unnamed, in the target's folder, the name not yet looked at
  int fd_ = -1;
};

// Writes the bytes as the file path through a PendingFile; "" or why not.
std::string writeWholeFile(const std::string& path, const void* bytes, size_t size);
#endif

// The file name for a message: its bytes made safe for any file system, / as
// _, : as = and $ as #, so that two Codabar messages never share one.
std::string safeName(const std::string& message);

// A fresh temporary file name in folder (which ends in a separator or is
// empty): .codabar-PPPPPPPP-RRRRRRRR.tmp, 30 bytes, R random, so that nobody
// can plant anything at the names the tool will try.
std::string temporaryName(const std::string& folder);

// Why no file could be made in folder.
std::string folderProblem(const std::string& folder);

// The folder part of a path, "" for the current folder; keeps the separator.
std::string folderOf(const std::string& path);
// The length of that folder part.
size_t folderLength(std::string_view path);

}  // namespace codabar
