// The render calls' common parts: one byte sink for memory, files and the
// caller's writer, the check of a metafile's records, and the writers of
// each format.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "devices/device.h"
#include "objects/objects.h"
#include "records/records.h"
#include "system/files.h"
#include "zepgdi_render.h"

namespace zepgdi {

// Where a rendering's bytes go.  A write that fails makes every later one
// fail too, so a writer need only be asked at the end.
class Sink {
 public:
  virtual ~Sink() = default;
  bool write(const void* data, size_t size) {
    if (ok_ && size != 0) ok_ = put(static_cast<const uint8_t*>(data), size);
    return ok_;
  }
  bool ok() const { return ok_; }
  // C callback form of write, for cairo and libpng.
  static bool writeTo(void* sink, const unsigned char* data, size_t size) {
    return static_cast<Sink*>(sink)->write(data, size);
  }

 protected:
  virtual bool put(const uint8_t* data, size_t size) = 0;

 private:
  bool ok_ = true;
};

// Bytes gathered in one malloc'd block, handed to the caller as it is.
class MemorySink final : public Sink {
 public:
  ~MemorySink() override { std::free(data_); }
  MemorySink() = default;
  MemorySink(const MemorySink&) = delete;
  MemorySink& operator=(const MemorySink&) = delete;

  void handOver(void** bytes, size_t* size) {
    *bytes = data_;
    *size = size_;
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  bool put(const uint8_t* data, size_t size) override {
    if (size > capacity_ - size_) {
      size_t grown = capacity_ < 4096 ? 4096 : capacity_;
      while (grown - size_ < size) {
        if (grown > SIZE_MAX / 2) return false;
        grown *= 2;
      }
      void* bigger = std::realloc(data_, grown);
      if (bigger == nullptr) return false;
      data_ = static_cast<uint8_t*>(bigger);
      capacity_ = grown;
    }
    std::memcpy(data_ + size_, data, size);
    size_ += size;
    return true;
  }

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// A file written through a buffer of its own: small pictures take one
// write() call.  The file is made when the first bytes are ready, so a
// rendering that fails early leaves none, and the file is not there while
// the picture is being drawn.  Only a regular file is written, opened as
// CreateFileA opens one: a FIFO, a device or anything else fails at once.
class FileSink final : public Sink {
 public:
  explicit FileSink(const char* path) : path_(path) {}
  ~FileSink() override {
    if (fd_ >= 0) ::close(fd_);
  }
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  // Writes what is buffered and closes the file; false if any write failed.
  bool close() {
    const bool flushed = ok() && flush();
    const bool closed = fd_ < 0 || ::close(fd_) == 0;
    fd_ = -1;
    return flushed && closed;
  }

 private:
  static constexpr size_t kBuffer = 1 << 16;

  bool put(const uint8_t* data, size_t size) override {
    if (size > kBuffer - used_) {
      if (!flush()) return false;
      if (size >= kBuffer) return writeAll(data, size);
    }
    std::memcpy(buffer_ + used_, data, size);
    used_ += size;
    return true;
  }
  bool flush() {
    const bool written = writeAll(buffer_, used_);
    used_ = 0;
    return written;
  }
  bool writeAll(const uint8_t* data, size_t size) {
    if (fd_ < 0) fd_ = openRegularFile(path_.c_str(), O_WRONLY | O_CREAT, LOCK_EX, true);
    if (fd_ < 0) return false;
    const ssize_t written =
        transferAll(size, [&](size_t at, size_t count) { return ::write(fd_, data + at, count); });
    return written == static_cast<ssize_t>(size);
  }

  std::string path_;
  int fd_ = -1;
  size_t used_ = 0;
  uint8_t buffer_[kBuffer];
};

// Runs a rendering into memory, catching what must not leave the call.
template <typename Render>
int toMemory(void** bytes, size_t* size, Render&& render) {
  if (bytes == nullptr || size == nullptr) return ZEP_RENDER_EARGUMENT;
  *bytes = nullptr;
  *size = 0;
  try {
    MemorySink sink;
    const int result = render(sink);
    if (result == ZEP_RENDER_OK) sink.handOver(bytes, size);
    return result == ZEP_RENDER_EWRITE ? ZEP_RENDER_ENOMEM : result;
  } catch (const std::bad_alloc&) {
    return ZEP_RENDER_ENOMEM;
  }
}

// False when path names something that is there and is not a regular file
// (followed through links), so that the rendering is not even begun.
bool mayBecomeRegularFile(const char* path);

template <typename Render>
int toFile(const char* path, Render&& render) {
  if (path == nullptr) return ZEP_RENDER_EARGUMENT;
  if (!mayBecomeRegularFile(path)) return ZEP_RENDER_EWRITE;
  try {
    auto sink = std::make_unique<FileSink>(path);
    const int result = render(*sink);
    // A failed rendering makes no file if it had not begun one.
    if (result != ZEP_RENDER_OK) return result;
    return sink->close() ? ZEP_RENDER_OK : ZEP_RENDER_EWRITE;
  } catch (const std::bad_alloc&) {
    return ZEP_RENDER_ENOMEM;
  }
}

// The length of the metafile in b (its header's mtSize in bytes) when its
// header and every record within that length are sound, else 0; every
// format renders only those bytes, so all give one verdict.
size_t checkedLength(const uint8_t* b, size_t n);
// The frame the options give, or else the window extent of the checked
// records b, n; false when neither gives a positive size.
bool pictureFrame(const uint8_t* b, size_t n, const ZepRenderOptions& o, int32_t* xExt,
                  int32_t* yExt);

// The writers; each returns a ZEP_RENDER_* result and reads the metafile's
// checked bytes.
int writeEmf(const uint8_t* b, size_t n, int32_t xExt, int32_t yExt, Sink& out);
class DocumentPainter;
// Paints the records into doc and writes its document to out in one write.
int writeDocument(const uint8_t* b, size_t n, int32_t xExt, int32_t yExt, uint32_t flags,
                  DocumentPainter& doc, Sink& out);
int writePdf(const uint8_t* b, size_t n, int32_t xExt, int32_t yExt, uint32_t flags, Sink& out);

// One picture of a sheet: its metafile's bytes, and its frame's place and
// size on the page (0.01 mm).
struct SheetPicture {
  const uint8_t* bytes;
  size_t size;
  int32_t x, y, xExt, yExt;
};
// The sheet's PDF, a page at a time: o.perPage pictures a page (all on one
// for 0), each page white unless transparent, at least one page.
int writePdfSheet(const SheetPicture* pictures, size_t count, const ZepSheetOptions& o, Sink& out);
int writeEps(const uint8_t* b, size_t n, int32_t xExt, int32_t yExt, uint32_t flags, Sink& out);
int writeSvg(const uint8_t* b, size_t n, int32_t xExt, int32_t yExt, uint32_t flags, Sink& out);
int writePng(const uint8_t* b, size_t n, int32_t xExt, int32_t yExt, int dpiX, int dpiY,
             uint32_t flags, Sink& out);

// ZPL: one label format with the picture at dpiX x dpiY printer dots.
int writeZpl(const uint8_t* b, size_t n, int32_t xExt, int32_t yExt, int dpiX, int dpiY,
             const ZepZplLabel& label, Sink& out);

}  // namespace zepgdi
