// Sheets, many metafiles on the pages of one PDF, each painted at its place
// from its records (render_pdf.cpp).  The metafiles are held, each under a
// use of its own, from the first check to the last page: a deletion
// meanwhile ends the handle, not the sheet.
#include <cstdlib>
#include <new>
#include <vector>

#include "render/render.h"

namespace zepgdi {
namespace {

// The items' metafiles, held while the sheet is written.
class HeldMetafiles {
 public:
  HeldMetafiles() = default;
  ~HeldMetafiles() {
    for (Metafile* m : held_) release(*m);
  }
  HeldMetafiles(const HeldMetafiles&) = delete;
  HeldMetafiles& operator=(const HeldMetafiles&) = delete;

  // Each item's picture; false when one is no metafile, or its bytes are
  // malformed.
  bool take(const ZepSheetItem* items, size_t count, std::vector<SheetPicture>* pictures) {
    held_.reserve(count);
    pictures->reserve(count);
    for (size_t i = 0; i < count; ++i) {
      Metafile* m = takeMetafile(items[i].hMF);
      if (m == nullptr) return false;
      held_.push_back(m);
      const size_t length = checkedLength(m->bytes.data(), m->bytes.size());
      if (length == 0) return false;
      const ZepSheetItem& item = items[i];
      pictures->push_back({m->bytes.data(), length, item.x, item.y, item.xExt, item.yExt});
    }
    return true;
  }

 private:
  std::vector<Metafile*> held_;
};

int writeSheet(const ZepSheetItem* items, size_t count, const ZepSheetOptions& o, Sink& out) {
  HeldMetafiles held;
  std::vector<SheetPicture> pictures;
  if (!held.take(items, count, &pictures)) return ZEP_RENDER_EMETAFILE;
  return writePdfSheet(pictures.data(), pictures.size(), o, out);
}

// Whether some page holds more than ZEP_SHEET_MAX_PAGE_BYTES of metafile
// bytes: a PDF page keeps all its drawing until it ends, so this bounds the
// memory of a page however its pictures are made.
bool pageTooLarge(const ZepSheetItem* items, size_t count, const ZepSheetOptions& o) {
  const size_t perPage = o.perPage > 0 ? static_cast<size_t>(o.perPage) : count;
  size_t onPage = 0;
  for (size_t i = 0; i < count; ++i) {
    if (i % perPage == 0) onPage = 0;
    onPage += GetMetaFileBitsEx(items[i].hMF, 0, nullptr);
    if (onPage > ZEP_SHEET_MAX_PAGE_BYTES) return true;
  }
  return false;
}

bool validSheet(const ZepSheetItem* items, size_t count, const ZepSheetOptions* o) {
  if (o == nullptr || (items == nullptr && count != 0) || o->pageWidth <= 0 || o->pageHeight <= 0 ||
      o->perPage < 0 || (o->flags & ~ZEP_RENDER_TRANSPARENT) != 0) {
    return false;
  }
  for (size_t i = 0; i < count; ++i)
    if (items[i].xExt <= 0 || items[i].yExt <= 0) return false;
  return true;
}

}  // namespace

}  // namespace zepgdi

using namespace zepgdi;

extern "C" {

int ZepRenderSheet(const ZepSheetItem* items, size_t count, const ZepSheetOptions* options,
                   void** bytes, size_t* size) {
  if (!validSheet(items, count, options)) {
    if (bytes != nullptr) *bytes = nullptr;
    if (size != nullptr) *size = 0;
    return ZEP_RENDER_EARGUMENT;
  }
  if (pageTooLarge(items, count, *options)) {
    if (bytes != nullptr) *bytes = nullptr;
    if (size != nullptr) *size = 0;
    return ZEP_RENDER_ETOOLARGE;
  }
  return toMemory(bytes, size,
                  [&](Sink& sink) { return writeSheet(items, count, *options, sink); });
}

int ZepRenderSheetToFile(const ZepSheetItem* items, size_t count, const ZepSheetOptions* options,
                         const char* path) {
  if (!validSheet(items, count, options)) return ZEP_RENDER_EARGUMENT;
  if (pageTooLarge(items, count, *options)) return ZEP_RENDER_ETOOLARGE;
  return toFile(path, [&](Sink& sink) { return writeSheet(items, count, *options, sink); });
}

}  // extern "C"
