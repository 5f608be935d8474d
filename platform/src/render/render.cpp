// The render calls: options checked, the metafile's bytes taken (from the
// handle without a copy), the destination made, the format's writer run.
// WMF is written here: the placeable header and the records in one pass.
#include "render/render.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "placeable_header.h"
#include "render/render_rows.h"

namespace zepgdi {
namespace {

constexpr int kDefaultDpi = 300;
constexpr uint32_t kKnownFlags =
    ZEP_RENDER_TRANSPARENT | ZEP_RENDER_SVG_OUTLINES | ZEP_RENDER_WMF_PLAIN;

class WriterSink final : public Sink {
 public:
  WriterSink(ZepRenderWriter writer, void* context) : writer_(writer), context_(context) {}

 private:
  bool put(const uint8_t* data, size_t size) override { return writer_(context_, data, size) != 0; }
  ZepRenderWriter writer_;
  void* context_;
};

int writeWmf(const uint8_t* b, size_t n, int32_t xExt, int32_t yExt, uint32_t flags, Sink& out) {
  if ((flags & ZEP_RENDER_WMF_PLAIN) == 0) {
    uint8_t header[zep_common::kPlaceableHeaderSize];
    zep_common::writePlaceableHeader(xExt, yExt, header);
    out.write(header, sizeof header);
  }
  return out.write(b, n) ? ZEP_RENDER_OK : ZEP_RENDER_EWRITE;
}

bool validOptions(const ZepRenderOptions* o) {
  return o != nullptr &&
         ((o->format >= ZEP_RENDER_SVG && o->format <= ZEP_RENDER_EMF) ||
          o->format == ZEP_RENDER_ZPL) &&
         o->dpiX >= 0 && o->dpiY >= 0 && o->xExt >= 0 && o->yExt >= 0 &&
         (o->flags & ~kKnownFlags) == 0;
}

const ZepZplLabel kPictureLabel{};  // the picture alone, one copy

// Whether a picture of pixels is larger than a raster may be: more than 2^20
// a side or ZEP_RENDER_MAX_PIXELS in all.  Refused before anything is drawn.
bool tooManyPixels(int32_t xExt, int32_t yExt, int dpiX, int dpiY) {
  const int width = pixelsAt(xExt, dpiX), height = pixelsAt(yExt, dpiY);
  return width == 0 || height == 0 ||
         static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > ZEP_RENDER_MAX_PIXELS;
}

// Renders the metafile in b's checked bytes: every format is written from
// the records themselves, nothing is played.
int renderBytes(const uint8_t* b, size_t n, const ZepRenderOptions& o, Sink& out,
                const ZepZplLabel& label = kPictureLabel) {
  n = checkedLength(b, n);
  if (n == 0) return ZEP_RENDER_EMETAFILE;
  int32_t xExt = 0, yExt = 0;
  if (!pictureFrame(b, n, o, &xExt, &yExt)) return ZEP_RENDER_EARGUMENT;
  if (o.format == ZEP_RENDER_WMF) return writeWmf(b, n, xExt, yExt, o.flags, out);
  if (o.format == ZEP_RENDER_EMF) return writeEmf(b, n, xExt, yExt, out);
  if (o.format == ZEP_RENDER_SVG) return writeSvg(b, n, xExt, yExt, o.flags, out);
  if (o.format == ZEP_RENDER_EPS) return writeEps(b, n, xExt, yExt, o.flags, out);
  if (o.format == ZEP_RENDER_PDF) return writePdf(b, n, xExt, yExt, o.flags, out);
  const int dpiX = o.dpiX != 0 ? o.dpiX : kDefaultDpi, dpiY = o.dpiY != 0 ? o.dpiY : kDefaultDpi;
  const bool raster = o.format == ZEP_RENDER_PNG || o.format == ZEP_RENDER_ZPL;
  if (raster && tooManyPixels(xExt, yExt, dpiX, dpiY)) return ZEP_RENDER_ETOOLARGE;
  if (o.format == ZEP_RENDER_PNG) return writePng(b, n, xExt, yExt, dpiX, dpiY, o.flags, out);
  return writeZpl(b, n, xExt, yExt, dpiX, dpiY, label, out);
}

// The handle's bytes are read under a use of their own: a deletion meanwhile
// ends the handle, not this rendering.
int renderHandle(HMETAFILE hmf, const ZepRenderOptions& o, Sink& out,
                 const ZepZplLabel& label = kPictureLabel) {
  Metafile* m = takeMetafile(hmf);
  if (m == nullptr) return ZEP_RENDER_EMETAFILE;
  const int result = renderBytes(m->bytes.data(), m->bytes.size(), o, out, label);
  release(*m);
  return result;
}

}  // namespace

size_t checkedLength(const uint8_t* b, size_t n) {
  const size_t length = metafileLength(b, n);
  return length != 0 && walkMetaRecords(b, length, [](const MetaRecord&) {}) ? length : 0;
}

bool mayBecomeRegularFile(const char* path) {
  struct stat st;
  return ::stat(path, &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode);
}

bool pictureFrame(const uint8_t* b, size_t n, const ZepRenderOptions& o, int32_t* xExt,
                  int32_t* yExt) {
  *xExt = o.xExt;
  *yExt = o.yExt;
  if (*xExt == 0 && *yExt == 0) {
    walkMetaRecords(b, n, [&](const MetaRecord& r) {
      if (r.function == kMetaSetWindowExt && *xExt == 0 && *yExt == 0) {
        *xExt = std::abs(static_cast<int32_t>(r.arg(1)));
        *yExt = std::abs(static_cast<int32_t>(r.arg(0)));
      }
    });
  }
  return *xExt > 0 && *yExt > 0;
}

}  // namespace zepgdi

using namespace zepgdi;

extern "C" {

int ZepRenderMetaFile(HMETAFILE hmf, const ZepRenderOptions* options, void** bytes, size_t* size) {
  if (!validOptions(options)) {
    if (bytes != nullptr) *bytes = nullptr;
    if (size != nullptr) *size = 0;
    return ZEP_RENDER_EARGUMENT;
  }
  return toMemory(bytes, size, [&](Sink& sink) { return renderHandle(hmf, *options, sink); });
}

int ZepRenderMetaFileBits(const void* wmf, size_t wmfSize, const ZepRenderOptions* options,
                          void** bytes, size_t* size) {
  if (!validOptions(options) || wmf == nullptr) {
    if (bytes != nullptr) *bytes = nullptr;
    if (size != nullptr) *size = 0;
    return ZEP_RENDER_EARGUMENT;
  }
  return toMemory(bytes, size, [&](Sink& sink) {
    return renderBytes(static_cast<const uint8_t*>(wmf), wmfSize, *options, sink);
  });
}

int ZepRenderMetaFileToFile(HMETAFILE hmf, const ZepRenderOptions* options, const char* path) {
  if (!validOptions(options)) return ZEP_RENDER_EARGUMENT;
  return toFile(path, [&](Sink& sink) { return renderHandle(hmf, *options, sink); });
}

int ZepRenderMetaFileBitsToFile(const void* wmf, size_t wmfSize, const ZepRenderOptions* options,
                                const char* path) {
  if (!validOptions(options) || wmf == nullptr) return ZEP_RENDER_EARGUMENT;
  return toFile(path, [&](Sink& sink) {
    return renderBytes(static_cast<const uint8_t*>(wmf), wmfSize, *options, sink);
  });
}

int ZepRenderMetaFileToWriter(HMETAFILE hmf, const ZepRenderOptions* options,
                              ZepRenderWriter writer, void* context) {
  if (!validOptions(options) || writer == nullptr) return ZEP_RENDER_EARGUMENT;
  try {
    WriterSink sink(writer, context);
    return renderHandle(hmf, *options, sink);
  } catch (const std::bad_alloc&) {
    return ZEP_RENDER_ENOMEM;
  }
}

int ZepRenderZpl(HMETAFILE hmf, const ZepRenderOptions* options, const ZepZplLabel* label,
                 void** bytes, size_t* size) {
  if (!validOptions(options) || options->format != ZEP_RENDER_ZPL || label == nullptr) {
    if (bytes != nullptr) *bytes = nullptr;
    if (size != nullptr) *size = 0;
    return ZEP_RENDER_EARGUMENT;
  }
  return toMemory(bytes, size,
                  [&](Sink& sink) { return renderHandle(hmf, *options, sink, *label); });
}

int ZepRenderZplToWriter(HMETAFILE hmf, const ZepRenderOptions* options, const ZepZplLabel* label,
                         ZepRenderWriter writer, void* context) {
  if (!validOptions(options) || options->format != ZEP_RENDER_ZPL || label == nullptr ||
      writer == nullptr)
    return ZEP_RENDER_EARGUMENT;
  try {
    WriterSink sink(writer, context);
    return renderHandle(hmf, *options, sink, *label);
  } catch (const std::bad_alloc&) {
    return ZEP_RENDER_ENOMEM;
  }
}

int ZepRenderSourceDateIgnored(void) {
  std::tm utc{};
  return std::getenv("SOURCE_DATE_EPOCH") != nullptr && !sourceDate(&utc) ? 1 : 0;
}

void ZepRenderFree(void* bytes) { std::free(bytes); }

}  // extern "C"
