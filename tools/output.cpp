// One picture to one file.  The picture goes to a file without a name in
// the target's folder (or to a temporary one), which becomes the target only
// once it is complete.  The platform layer's render calls draw every format from the
// library's metafile handle; the Windows build, which has none, writes WMF
// through the library's own disk output (CBO_FILE).
#include "output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "request.h"
#include "safety.h"
#include "warnings.h"
#include "zpl.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "zepgdi_render.h"
#endif

namespace codabar {
namespace {

#ifdef _WIN32
// The longest file name the record's achFile takes, its terminator aside.
constexpr size_t kMaxRecordName = sizeof(BARCODEPARAMS::achFile) - 1;
#endif

// Results of renderPicture beyond the library's codes.
constexpr int kDeviceFailed = -1;  // the picture could not be made; detail says why
constexpr int kNotWritten = -2;    // the file could not be written
constexpr int kRefused = -3;       // the request cannot be drawn as asked; detail says why

#ifdef _WIN32
// The Windows build has no render calls: the library writes the WMF file
// itself (CBO_FILE).
// EMF: the system's own conversion of the library's metafile
// (SetWinMetaFileBits with the picture's frame), copied into the file.
int writeEmf(BARCODEPARAMS params, const std::string& path, std::string* detail) {
  params.lOutput = CBO_HANDLE;
  ZEPMETAFILEPICT picture{};
  const int code = ZEPCODABAR(&params, &picture);
  if (code != CBE_OK) return code;
  const HMETAFILE hmf = ZEP_HMETAFILE(picture.hMF);
  std::vector<BYTE> bits(GetMetaFileBitsEx(hmf, 0, nullptr));
  GetMetaFileBitsEx(hmf, static_cast<UINT>(bits.size()), bits.data());
  DeleteMetaFile(hmf);
  METAFILEPICT frame{MM_ANISOTROPIC, picture.xExt, picture.yExt, nullptr};
  const HENHMETAFILE emf =
      SetWinMetaFileBits(static_cast<UINT>(bits.size()), bits.data(), nullptr, &frame);
  const HENHMETAFILE copy = emf != nullptr ? CopyEnhMetaFileA(emf, path.c_str()) : nullptr;
  if (emf != nullptr) DeleteEnhMetaFile(emf);
  if (copy == nullptr) {
    *detail = emf == nullptr ? "the system could not convert the metafile" : "";
    return emf == nullptr ? kDeviceFailed : kNotWritten;
  }
  DeleteEnhMetaFile(copy);
  return CBE_OK;
}

int renderPicture(Format format, BARCODEPARAMS params, const std::string& path, const Options&,
                  std::string* detail) {
  if (format == Format::Emf) return writeEmf(params, path, detail);
  if (format != Format::Wmf) {
    *detail = "this format is not available in the Windows build";
    return kDeviceFailed;
  }
  if (path.size() >= sizeof params.achFile) return CBE_FILENAME;
  params.lOutput = CBO_FILE;
  std::memcpy(params.achFile, path.c_str(), path.size() + 1);
  ZEPMETAFILEPICT picture{};
  return ZEPCODABAR(&params, &picture);
}

#else
// Writes all size bytes into fd, resumed after an interrupted or short write.
bool writeAll(int fd, const char* data, size_t size) {
  while (size != 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// An open file's bytes gathered into writes of 64 KB.
class FdWriter {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
  static int take(void* self, const void* data, size_t size) {
    return static_cast<FdWriter*>(self)->put(static_cast<const char*>(data), size) ? 1 : 0;
  }
  bool flush() {
    const bool written = writeAll(fd_, buffer_.get(), used_);
    used_ = 0;
    return written;
  }

 private:
  bool put(const char* data, size_t size) {
    if (size > kBuffer - used_) {
      if (!flush()) return false;
      if (size >= kBuffer) return writeAll(fd_, data, size);
    }
    std::memcpy(buffer_.get() + used_, data, size);
    used_ += size;
    return true;
  }
  int fd_;
  static constexpr size_t kBuffer = 1 << 16;
  // Left uninitialised: only the bytes put in are written out.
  std::unique_ptr<char[]> buffer_ = std::unique_ptr<char[]>(new char[kBuffer]);
  size_t used_ = 0;
};

// A ZPL label format, made whole in memory (a few KB), into the open file fd.
int writeZpl(const BARCODEPARAMS& params, const Options& options, std::string* detail, int fd) {
  std::string label;
  const int code = zplLabel(params, options, &label, detail);
  if (code == kZplFailed) return kDeviceFailed;
  if (code == kZplRefused) return kRefused;
  if (code != CBE_OK) return code;
  return writeAll(fd, label.data(), label.size()) ? CBE_OK : kNotWritten;
}

// The library records the picture once as a metafile handle; the platform
// layer's render calls write every format from it into the open file fd.
int renderPicture(Format format, BARCODEPARAMS params, const Options& options, std::string* detail,
                  int fd) {
  if (format == Format::Zpl) return writeZpl(params, options, detail, fd);
  params.lOutput = CBO_HANDLE;
  METAFILEPICT picture{};
  const int code = ZEPCODABAR(&params, &picture);
  if (code != CBE_OK) return code;
  ZepRenderOptions render{};
  switch (format) {
    case Format::Wmf:
      render.format = ZEP_RENDER_WMF;
      break;
    case Format::Svg:
      render.format = ZEP_RENDER_SVG;
      break;
    case Format::Pdf:
      render.format = ZEP_RENDER_PDF;
      break;
    case Format::Eps:
      render.format = ZEP_RENDER_EPS;
      break;
    case Format::Png:
      render.format = ZEP_RENDER_PNG;
      break;
    case Format::Zpl:
      render.format = ZEP_RENDER_ZPL;
      break;
    case Format::Emf:
      render.format = ZEP_RENDER_EMF;
      break;
  }
  render.dpiX = options.dpiX;
  render.dpiY = options.dpiY;
  render.xExt = picture.xExt;
  render.yExt = picture.yExt;
  if (params.crBack == 0xFFFFFFFF) render.flags |= ZEP_RENDER_TRANSPARENT;
  if (options.svgOutlines) render.flags |= ZEP_RENDER_SVG_OUTLINES;
  if (options.plain) render.flags |= ZEP_RENDER_WMF_PLAIN;
  FdWriter writer(fd);
  int rendered = ZepRenderMetaFileToWriter(picture.hMF, &render, FdWriter::take, &writer);
  if (rendered == ZEP_RENDER_OK && !writer.flush()) rendered = ZEP_RENDER_EWRITE;
  DeleteMetaFile(picture.hMF);
  switch (rendered) {
    case ZEP_RENDER_OK:
      return CBE_OK;
    case ZEP_RENDER_EWRITE:
      return kNotWritten;
    case ZEP_RENDER_ETOOLARGE:
      // --help states the cap in these words.
      static_assert(ZEP_RENDER_MAX_PIXELS == 268435456u, "the cap --help gives");
      *detail = "the picture is too large at " + std::to_string(options.dpiX) + " x " +
                std::to_string(options.dpiY) +
                " dpi (more than 268,435,456 pixels, or 1,048,576 a side); lower --dpi";
      return kDeviceFailed;
    case ZEP_RENDER_ENOMEM:
      *detail = "out of memory while drawing the picture";
      return kDeviceFailed;
    default:
      *detail = "the picture could not be drawn (render result " + std::to_string(rendered) + ")";
      return kDeviceFailed;
  }
}

#endif

#ifdef _WIN32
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
#endif

#ifdef _WIN32
// True when the file ends the way a complete file of its format ends.  The
// library's CBO_FILE output (the Windows build's WMF) reports no write
// error, so the tool looks before it renames; the render calls report every
// failed write and close, and their files are taken as they are.
bool looksComplete(Format format, const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (format == Format::Wmf) {
    // The metafile header's size in words, after the placeable header if any.
    unsigned char head[32] = {};
    in.seekg(0);
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const size_t at = in.gcount() >= 4 && head[0] == 0xD7 && head[1] == 0xCD
                          ? size_t{ZEP_PLACEABLE_HEADER_SIZE}
                          : 0;
    if (in.gcount() < static_cast<std::streamsize>(at + 10)) return false;
    const uint32_t words = head[at + 6] | head[at + 7] << 8 | head[at + 8] << 16 |
                           static_cast<uint32_t>(head[at + 9]) << 24;
    return size == static_cast<std::streamoff>(at + 2 * static_cast<uint64_t>(words));
  }
  const std::streamoff tail = std::min<std::streamoff>(size, 64);
  std::string end(static_cast<size_t>(tail), '\0');
  in.seekg(size - tail);
  in.read(&end[0], static_cast<std::streamsize>(tail));
  switch (format) {
    case Format::Png:
      return end.size() >= 8 && end.compare(end.size() - 8, 8, "IEND\xAE\x42\x60\x82") == 0;
    case Format::Pdf:
    case Format::Eps:
      return end.find("%%EOF") != std::string::npos;
    case Format::Svg:
      return end.find("</svg>") != std::string::npos;
    case Format::Zpl:
      return end.find("^XZ") != std::string::npos;
    case Format::Emf:
      // EMR_EOF closes it: type 14, 20 bytes.
      return end.size() >= 20 && end[end.size() - 20] == 14 && end[end.size() - 16] == 20;
    case Format::Wmf:
      break;
  }
  return false;
}
#endif

// The warnings about a picture written; none under --quiet, which drops
// them: a caption's is found by recording the symbol again and measuring
// its text, for every picture of a batch.
std::vector<std::string> warningsOf(const BARCODEPARAMS& record, const Options& options) {
  return options.quiet ? std::vector<std::string>() : pictureWarnings(record);
}

std::string messageOf(const BARCODEPARAMS& record) {
  return quoted(std::string(record.achMsg, std::min<size_t>(record.lMsgLen, sizeof record.achMsg)));
}

}  // namespace

#ifndef _WIN32
namespace {

enum class Target { File, Stream, Refused };

// What path names: a regular file or nothing yet (made as a file), a FIFO or
// character device (written into), or something else (refused).
Target targetOf(const std::string& path) {
  if (path == "-") return Target::Stream;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return Target::File;
  return S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) ? Target::Stream : Target::Refused;
}

std::string temporaryFolder() {
  std::error_code ignored;
  std::string folder = std::filesystem::temp_directory_path(ignored).string();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

#ifdef O_TMPFILE
// A file without a name in folder ("": the current one), or -1.
int openUnnamed(const std::string& folder) {
  return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}
#endif

// Temporary names tried before giving up: a name taken by anything, planted
// or not, is passed over.
constexpr int kNameAttempts = 64;

}  // namespace

PendingFile::PendingFile(const std::string& path) : path_(path) {
#ifdef O_TMPFILE
  // The common case, a name that is new, looks at the name only when the
  // whole file is linked under it (deliver()): a look at every name first
  // made the jobs of a batch queue on their folder in the kernel.
  if (path != "-") {
    folder_ = folderOf(path);
    fd_ = openUnnamed(folder_);
    if (fd_ >= 0) {
      unnamedBeside_ = true;
      return;
    }
  }
#endif
  const Target target = targetOf(path);
  if (target == Target::Refused) {
    refused_ = "'" + path + "' is not a regular file, a FIFO or a character device";
    return;
  }
  stream_ = target == Target::Stream;
  folder_ = stream_ ? temporaryFolder() : folderOf(path);
#ifdef O_TMPFILE
  // The target's own folder was tried above; a stream's file is made in
  // the temporary folder.
  if (stream_) {
    fd_ = openUnnamed(folder_);
    if (fd_ >= 0) return;
  }
#endif
  for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
    name_ = temporaryName(folder_);
    guard_ = std::make_unique<TemporaryGuard>(name_);
    fd_ = ::open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    name_.clear();
    guard_.reset();
  }
}

PendingFile::~PendingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!name_.empty()) removeFile(name_);
}

std::string PendingFile::problem() const {
  return refused_.empty() ? folderProblem(folder_) : refused_;
}

// Gives the unnamed file the name; "" or the system's reason.
std::string PendingFile::linkUnder(const std::string& name) const {
#ifdef AT_EMPTY_PATH
  // The descriptor itself where the system allows it (CAP_DAC_READ_SEARCH):
  // no walk through /proc for every file.
  if (::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return {};
  if (errno != ENOENT && errno != EPERM) return std::strerror(errno);
#endif
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
  return std::strerror(errno);
}

// Copies the whole file into standard output or the FIFO or device.
std::string PendingFile::copyOut() const {
  int out = STDOUT_FILENO;
  if (path_ != "-") {
    out = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (out < 0) return std::strerror(errno);
    if (::fstat(out, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
      ::close(out);
      return "it is no longer a FIFO or a character device";
    }
  } else if (std::fflush(stdout) != 0) {
    return "cannot write to standard output";
  }
  std::vector<char> buffer(1 << 16);
  off_t at = 0;
  bool copied = true;
  for (;;) {
    const ssize_t got = ::pread(fd_, buffer.data(), buffer.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      copied = got == 0;
      break;
    }
    at += got;
    if (!writeAll(out, buffer.data(), static_cast<size_t>(got))) {
      copied = false;
      break;
    }
  }
  const int error = errno;
  if (out != STDOUT_FILENO && ::close(out) != 0) copied = false;
  if (copied) return {};
  return path_ == "-" ? "cannot write to standard output" : std::strerror(error);
}

std::string PendingFile::deliver() {
  if (stream_) return copyOut();
  if (!name_.empty()) {
    const std::string failure = replaceFile(name_, path_);
    if (failure.empty()) name_.clear();
    return failure;
  }
  std::string failure = linkUnder(path_);
  if (failure.empty() || errno != EEXIST) return failure;
  if (unnamedBeside_) {
    // Something is there already: a FIFO or a device is written into, a
    // regular file replaced, anything else refused.
    const Target target = targetOf(path_);
    if (target == Target::Stream) return copyOut();
    if (target == Target::Refused)
      return "'" + path_ + "' is not a regular file, a FIFO or a character device";
  }
  // Over an existing file: named under a fresh temporary name first, then
  // renamed over it in one step.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string temporary = temporaryName(folder_);
    const TemporaryGuard guard(temporary);
    failure = linkUnder(temporary);
    if (failure.empty()) {
      failure = replaceFile(temporary, path_);
      if (!failure.empty()) removeFile(temporary);
      return failure;
    }
    if (errno != EEXIST) break;
  }
  return failure;
}

std::string writeWholeFile(const std::string& path, const void* bytes, size_t size) {
  PendingFile file(path);
  if (file.fd() < 0 || !writeAll(file.fd(), static_cast<const char*>(bytes), size))
    return file.problem();
  return file.deliver();
}
#endif

std::string temporaryName(const std::string& folder) {
  char name[64];
  std::random_device random;
  std::snprintf(name, sizeof name, ".codabar-%08lx-%08x.tmp", processId(),
                static_cast<unsigned>(random()));
  return folder + name;
}

std::string folderProblem(const std::string& folder) {
  const std::string where = folder.empty() ? "." : folder;
  // A trailing separator would make a regular file look missing.
  std::filesystem::path bare = where;
  if (bare.has_parent_path() && !bare.has_filename()) bare = bare.parent_path();
  std::error_code ec;
  if (!std::filesystem::exists(bare, ec)) return "the folder '" + where + "' does not exist";
  if (!std::filesystem::is_directory(bare, ec)) return "'" + where + "' is not a folder";
  return "the folder '" + where + "' is not writable, or the disk is full";
}

std::string folderOf(const std::string& path) { return path.substr(0, folderLength(path)); }

size_t folderLength(std::string_view path) {
  const size_t slash = path.find_last_of(
#ifdef _WIN32
      "/\\:"
#else
      "/"
#endif
  );
  return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string safeName(const std::string& message) {
  // The three Codabar characters that a file system may not take get
  // stand-ins of their own that no message holds, so that two messages
  // never share a name; any other byte becomes _.
  std::string name;
  name.reserve(message.size() + 1);
  for (char c : message) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '+' || c == '.';
    name += keep ? c : c == ':' ? '=' : c == '$' ? '#' : '_';
  }
  if (name.empty() || name[0] == '.') name.insert(name.begin(), '_');
  return name;
}

#ifndef _WIN32
WriteResult writePicture(const BARCODEPARAMS& record, Format format, const std::string& path,
                         const Options& options) {
  WriteResult result;
  // The words of a failure, made only for one: a batch writes tens of
  // thousands of files.
  const auto shown = [&] { return path == "-" ? std::string("standard output") : path; };
  const auto cannotWrite = [&](const std::string& why) {
    return messageOf(record) + ": cannot write '" + shown() + "': " + why;
  };
  PendingFile file(path);
  if (file.fd() < 0) {
    result.error = cannotWrite(file.problem());
    return result;
  }
  std::string detail;
  const int code = renderPicture(format, record, options, &detail, file.fd());
  if (code != CBE_OK) {
    result.error = code == kDeviceFailed ? cannotWrite(detail)
                   : code == kRefused    ? messageOf(record) + ": " + detail
                   : code == kNotWritten ? cannotWrite(file.problem())
                                         : explainCode(code, record, shown());
    return result;
  }
  const std::string failure = file.deliver();
  if (!failure.empty()) {
    result.error = cannotWrite(failure);
    return result;
  }
  result.ok = true;
  result.warnings = warningsOf(record, options);
  return result;
}

#else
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
  const std::string shown = toStdout ? "standard output" : path;
  const std::string prefix = messageOf(record) + ": cannot write '" + shown + "': ";
  // The library records a metafile under the temporary name, which must fit
  // its record; the limit falls on the folder, which the two names share.
  // (The native build renders the file itself and has no such limit.)
  if (format == Format::Wmf && temporary.size() > kMaxRecordName) {
    result.error = prefix + "WMF output takes a folder name of at most " +
                   std::to_string(kMaxRecordName - (temporary.size() - folder.size())) +
                   " bytes (the library's file names hold " + std::to_string(kMaxRecordName) +
                   " bytes and the temporary file's name in the folder takes " +
                   std::to_string(temporary.size() - folder.size()) + "); this one has " +
                   std::to_string(folder.size());
    return result;
  }
  std::string detail;
  const TemporaryGuard guard(temporary);

  int code = renderPicture(format, record, temporary, options, &detail);
  if (code == CBE_OK && !looksComplete(format, temporary)) code = kNotWritten;
  if (code != CBE_OK) {
    removeFile(temporary);
    if (code == kRefused) {
      result.error = messageOf(record) + ": " + detail;
    } else if (code == kDeviceFailed) {
      result.error = prefix + detail;
    } else if (code == CBE_FILENAME || code == CBE_NORECORDING || code == kNotWritten) {
      // The library saw only the temporary name; speak of the folder instead.
      result.error = prefix + folderProblem(folder);
    } else {
      result.error = explainCode(code, record, shown);
    }
    return result;
  }
  if (toStdout) {
    const bool copied = copyToStdout(temporary, &result.error);
    removeFile(temporary);
    result.ok = copied;
    if (copied) result.warnings = warningsOf(record, options);
    return result;
  }
  const std::string failure = replaceFile(temporary, path);
  if (!failure.empty()) {
    removeFile(temporary);
    result.error = prefix + failure;
    return result;
  }
  result.ok = true;
  result.warnings = warningsOf(record, options);
  return result;
}
#endif

}  // namespace codabar
