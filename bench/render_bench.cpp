// The render calls' cost per format for one symbol: the metafile is drawn
// once outside the timed loop, and each iteration renders it into memory
// and frees the bytes.  The "threads" rows run the same on every core; the
// sheet row lays a thousand symbols on a page.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks.h"
#include "requests.h"
#include "zepgdi.h"

namespace zepbench {
namespace {

struct Format {
  const char* name;
  int32_t format;
  uint32_t flags;
  int32_t dpi;
};

constexpr Format kFormats[] = {
    {"svg", ZEP_RENDER_SVG, 0, 0},
    {"svg-outlines", ZEP_RENDER_SVG, ZEP_RENDER_SVG_OUTLINES, 0},
    {"pdf", ZEP_RENDER_PDF, 0, 0},
    {"eps", ZEP_RENDER_EPS, 0, 0},
    {"png300dpi", ZEP_RENDER_PNG, 0, 300},
    {"png1200dpi", ZEP_RENDER_PNG, 0, 1200},
    {"wmf", ZEP_RENDER_WMF, 0, 0},
    {"emf", ZEP_RENDER_EMF, 0, 0},
};

void render(benchmark::State& state, int length, Format format) {
  BARCODEPARAMS params = request(length, Variant::Plain);
  METAFILEPICT picture{};
  if (ZEPCODABAR(&params, &picture) != CBE_OK) {
    state.SkipWithError("ZEPCODABAR refused the request");
    return;
  }
  ZepRenderOptions options{};
  options.format = format.format;
  options.flags = format.flags;
  options.dpiX = options.dpiY = format.dpi;
  options.xExt = picture.xExt;
  options.yExt = picture.yExt;
  size_t size = 0;
  const AllocationMeter meter;
  for (auto _ : state) {
    void* bytes = nullptr;
    const int result = ZepRenderMetaFile(picture.hMF, &options, &bytes, &size);
    if (result != ZEP_RENDER_OK) {
      state.SkipWithError(("ZepRenderMetaFile returned " + std::to_string(result)).c_str());
      break;
    }
    benchmark::DoNotOptimize(bytes);
    ZepRenderFree(bytes);
  }
  reportSymbols(state, size, meter);
  DeleteMetaFile(picture.hMF);
}

// A sheet of 1,000 captioned symbols on one A4 page, into memory: one
// iteration is the whole sheet, items_per_second its symbols.
void sheet(benchmark::State& state) {
  constexpr size_t kItems = 1000;
  BARCODEPARAMS params = request(12, Variant::Caption);
  METAFILEPICT picture{};
  if (ZEPCODABAR(&params, &picture) != CBE_OK) {
    state.SkipWithError("ZEPCODABAR refused the request");
    return;
  }
  const std::vector<ZepSheetItem> items(
      kItems, ZepSheetItem{picture.hMF, picture.xExt, picture.yExt, 1000, 1000});
  const ZepSheetOptions page{21000, 29700, static_cast<int32_t>(kItems), 0};
  for (auto _ : state) {
    void* bytes = nullptr;
    size_t size = 0;
    const int result = ZepRenderSheet(items.data(), items.size(), &page, &bytes, &size);
    if (result != ZEP_RENDER_OK) {
      state.SkipWithError(("ZepRenderSheet returned " + std::to_string(result)).c_str());
      break;
    }
    benchmark::DoNotOptimize(bytes);
    ZepRenderFree(bytes);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kItems));
  DeleteMetaFile(picture.hMF);
}

}  // namespace

void registerRenderBenchmarks() {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (const Format& format : kFormats) {
    const std::string name = std::string("render/") + format.name + "/len:12";
    benchmark::RegisterBenchmark(name.c_str(), render, 12, format);
    benchmark::RegisterBenchmark((name + "/all-cores").c_str(), render, 12, format)
        ->Threads(cores)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("render/sheet/1000-a-page", sheet)->Unit(benchmark::kMillisecond);
}

}  // namespace zepbench
