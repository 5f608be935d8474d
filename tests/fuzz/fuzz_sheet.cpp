// Fuzz target: label sheets over arbitrary pages and items.
//
// The input: page width and height (16 bits each, in 0.01 mm), items per
// page (8 bits), flags (8 bits, bit 7: as they are), the count of items (at
// most 64), then 8 bytes an item (the picture: a bar code, a metafile made
// from the rest of the input, a deleted handle or none; xExt, yExt, x and y
// as 16-bit signed values, the ends of the item from the upper bits), then
// the rest as metafile bytes.
// Checked: a known result; a sheet with an item that is no metafile is
// refused; a PDF made has ceil(count / perPage) pages (one for none) and
// is complete; memory and file give the same bytes; nothing outlives the
// input.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "zepcbr32.h"
#include "zepgdi_render.h"

namespace {

constexpr size_t kHeadBytes = 7, kItemBytes = 8, kMostItems = 64;

int16_t signedWord(const uint8_t* b) { return static_cast<int16_t>(b[0] | b[1] << 8); }

HMETAFILE barCode() {
  BARCODEPARAMS p{};
  std::memcpy(p.achMsg, "A1234B", 6);
  p.lMsgLen = 6;
  p.lOutput = CBO_HANDLE;
  METAFILEPICT picture{};
  ZEP_CHECK(ZEPCODABAR(&p, &picture) == CBE_OK, "no bar code");
  return picture.hMF;
}

size_t countPages(const std::string& pdf) {
  size_t pages = 0;
  for (size_t at = pdf.find("/Type /Page "); at != std::string::npos;
       at = pdf.find("/Type /Page ", at + 1))
    ++pages;
  return pages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeadBytes) return 0;
  const UINT baseline = ZepCountLiveObjects(ZEP_OBJ_ANY);
  ZepSheetOptions o{};
  o.pageWidth = data[0] | data[1] << 8;
  o.pageHeight = data[2] | data[3] << 8;
  o.perPage = data[4];
  o.flags = (data[5] & 0x80) != 0 ? data[5] : data[5] & 1u;
  const size_t count =
      std::min<size_t>(data[6] % (kMostItems + 1), (size - kHeadBytes) / kItemBytes);
  const uint8_t* itemBytes = data + kHeadBytes;
  const uint8_t* wmf = itemBytes + count * kItemBytes;
  const size_t n = size - kHeadBytes - count * kItemBytes;

  HMETAFILE pictures[4] = {barCode(), SetMetaFileBitsEx(static_cast<UINT>(n), wmf), barCode(), 0};
  DeleteMetaFile(pictures[2]);  // a handle that was one
  std::vector<ZepSheetItem> items;
  bool everyItemAMetafile = true, everyFrameValid = true;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* b = itemBytes + i * kItemBytes;
    const size_t which = static_cast<size_t>(b[1] >> 6);
    ZepSheetItem item{pictures[which], signedWord(b) & 0x3FFF, signedWord(b + 2), signedWord(b + 4),
                      signedWord(b + 6)};
    everyItemAMetafile = everyItemAMetafile && item.hMF != 0 && which != 2;
    everyFrameValid = everyFrameValid && item.xExt > 0 && item.yExt > 0;
    items.push_back(item);
  }
  const ZepSheetItem* list = items.empty() ? nullptr : items.data();
  void* bytes = nullptr;
  size_t pdfSize = 0;
  const int result = ZepRenderSheet(list, count, &o, &bytes, &pdfSize);
  ZEP_CHECK(result >= ZEP_RENDER_OK && result <= ZEP_RENDER_ETOOLARGE, "result %d", result);
  const bool valid = o.pageWidth > 0 && o.pageHeight > 0 && (o.flags & ~1u) == 0 && everyFrameValid;
  if (!valid) ZEP_CHECK(result == ZEP_RENDER_EARGUMENT, "an invalid sheet gave %d", result);
  if (valid && !everyItemAMetafile)
    ZEP_CHECK(result == ZEP_RENDER_EMETAFILE, "an item that is no metafile gave %d", result);
  if (result == ZEP_RENDER_OK) {
    const std::string pdf(static_cast<char*>(bytes), pdfSize);
    const size_t perPage =
        o.perPage > 0 ? static_cast<size_t>(o.perPage) : std::max<size_t>(count, 1);
    const size_t pages = count == 0 ? 1 : (count + perPage - 1) / perPage;
    ZEP_CHECK(countPages(pdf) == pages, "%zu pages for %zu items, %d a page", countPages(pdf),
              count, o.perPage);
    ZEP_CHECK(pdf.compare(0, 5, "%PDF-") == 0 && pdf.size() >= 6 &&
                  pdf.compare(pdf.size() - 6, 6, "%%EOF\n") == 0,
              "an incomplete PDF");
    static const zepfuzz::ScratchFolder scratch;
    const std::string path = scratch.file("sheet.pdf");
    ZEP_CHECK(ZepRenderSheetToFile(list, count, &o, path.c_str()) == ZEP_RENDER_OK,
              "the file refused what memory took");
    const std::vector<uint8_t> file = zeptest::readFile(path);
    ZEP_CHECK(std::string(file.begin(), file.end()) == pdf, "file and memory differ");
    scratch.clearExcept({});
  }
  ZepRenderFree(bytes);
  for (HMETAFILE h : {pictures[0], pictures[1]})
    if (h != 0) DeleteMetaFile(h);
  ZEP_CHECK(ZepCountLiveObjects(ZEP_OBJ_ANY) == baseline, "%u objects alive, %u before the input",
            ZepCountLiveObjects(ZEP_OBJ_ANY), baseline);
  return 0;
}
