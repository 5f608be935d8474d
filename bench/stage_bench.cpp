// The stages of a call, each alone, on the core library's own functions:
// intake, encoding, layout, recording (the drawing calls into a memory
// recording, up to the closed metafile) and play-back into a 300-dpi page.
#include <string>
#include <vector>

#include "benchmarks.h"
#include "draw/picture.h"
#include "draw/recording.h"
#include "encode/encoder.h"
#include "layout/layout.h"
#include "output/delivery.h"
#include "request/request.h"
#include "requests.h"
#include "zepgdi.h"

namespace zepbench {
namespace {

// The values every stage after intake reads, made once.
struct Prepared {
  BARCODEPARAMS params{};
  zep::Request request;
  zep::Encoding encoding;
  zep::Layout layout;
  bool ok = false;
};

void prepare(Prepared& p, int length, Variant variant) {
  p.params = request(length, variant);
  p.ok = zep::readRequest(p.params, p.request) == CBE_OK &&
         zep::encodeMessage(p.request.message, p.request.options, p.encoding) == CBE_OK &&
         zep::measureSymbol(p.request, p.encoding.elementCount, p.encoding.wideCount,
                            {p.request.narrow, zep::wideWidth(p.request.narrow, p.request.ratio)},
                            p.layout) == CBE_OK;
}

void intake(benchmark::State& state, int length) {
  const BARCODEPARAMS params = request(length, Variant::Plain);
  const AllocationMeter meter;
  for (auto _ : state) {
    zep::Request r;
    benchmark::DoNotOptimize(zep::readRequest(params, r));
    benchmark::DoNotOptimize(r);
  }
  reportSymbols(state, 0, meter);
}

void encoding(benchmark::State& state, int length) {
  Prepared p;
  prepare(p, length, Variant::Plain);
  const AllocationMeter meter;
  for (auto _ : state) {
    zep::Encoding e;
    benchmark::DoNotOptimize(zep::encodeMessage(p.request.message, p.request.options, e));
    benchmark::DoNotOptimize(e);
  }
  reportSymbols(state, 0, meter);
}

void layout(benchmark::State& state, int length) {
  Prepared p;
  prepare(p, length, Variant::Plain);
  const zep::Widths widths{p.request.narrow, zep::wideWidth(p.request.narrow, p.request.ratio)};
  const AllocationMeter meter;
  for (auto _ : state) {
    zep::Layout l;
    benchmark::DoNotOptimize(
        zep::measureSymbol(p.request, p.encoding.elementCount, p.encoding.wideCount, widths, l));
    benchmark::DoNotOptimize(l);
  }
  reportSymbols(state, 0, meter);
}

// The drawing a call makes, in its order: frame and background, bars,
// bearers, text; then the recording is closed into a metafile.
HMETAFILE record(const Prepared& p) {
  zep::Recording recording;
  if (zep::openRecording(nullptr, recording) != CBE_OK) return 0;
  zep::drawPicture(recording, p.request, p.encoding, p.layout);
  METAFILEPICT picture{};
  if (zep::closeRecording(recording, p.layout, nullptr, picture) != CBE_OK) return 0;
  return picture.hMF;
}

void recording(benchmark::State& state, int length, Variant variant) {
  Prepared p;
  prepare(p, length, variant);
  if (!p.ok) {
    state.SkipWithError("request not drawable");
    return;
  }
  UINT size = 0;
  if (HMETAFILE warm = record(p)) {
    size = GetMetaFileBitsEx(warm, 0, nullptr);
    DeleteMetaFile(warm);
  }
  const AllocationMeter meter;
  for (auto _ : state) {
    const HMETAFILE metafile = record(p);
    if (metafile == 0) {
      state.SkipWithError("recording failed");
      break;
    }
    DeleteMetaFile(metafile);
  }
  reportSymbols(state, size, meter);
}

// PlayMetaFile with the viewport the device delivery sets, into a page that
// is not cleared between plays (every play paints the same pixels).
void playback(benchmark::State& state, int length, Variant variant) {
  Prepared p;
  prepare(p, length, variant);
  const HMETAFILE metafile = p.ok ? record(p) : 0;
  const HDC page = ZepCreateRasterDC(kPagePixels, kPagePixels, kPageMm, kPageMm, 0xFFFFFFFF);
  zep::Viewport viewport;
  const bool placed = zep::deviceViewport({kPagePixels, kPageMm, kPagePixels, kPageMm}, p.layout.FW,
                                          p.layout.FH, 0.25f, 0.25f, viewport);
  if (metafile == 0 || page == 0 || !placed) {
    state.SkipWithError("no picture or no page");
  } else {
    const UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
    auto play = [&] {
      const int saved = SaveDC(page);
      SetMapMode(page, MM_ANISOTROPIC);
      SetViewportOrgEx(page, viewport.ox, viewport.oy, nullptr);
      SetViewportExtEx(page, viewport.ex, viewport.ey, nullptr);
      const BOOL played = PlayMetaFile(page, metafile);
      RestoreDC(page, saved);
      return played;
    };
    play();
    const AllocationMeter meter;
    for (auto _ : state) {
      if (!play()) {
        state.SkipWithError("PlayMetaFile failed");
        break;
      }
    }
    reportSymbols(state, size, meter);
  }
  if (metafile != 0) DeleteMetaFile(metafile);
  if (page != 0) DeleteDC(page);
}

std::string lengthName(int length) { return "len:" + std::to_string(length); }

}  // namespace

void registerStageBenchmarks() {
  for (int length : {12, 100})
    benchmark::RegisterBenchmark(("stage/intake/" + lengthName(length)).c_str(), intake, length);
  for (int length : kLengths)
    benchmark::RegisterBenchmark(("stage/encode/" + lengthName(length)).c_str(), encoding, length);
  for (int length : kLengths)
    benchmark::RegisterBenchmark(("stage/layout/" + lengthName(length)).c_str(), layout, length);
  for (Variant variant : {Variant::Plain, Variant::Everything}) {
    for (int length : kLengths) {
      const std::string name = "stage/record/" + lengthName(length) + "/" + variantName(variant);
      benchmark::RegisterBenchmark(name.c_str(), recording, length, variant);
    }
  }
  for (int length : {12, 100}) {
    for (Variant variant : {Variant::Plain, Variant::NoText}) {
      const std::string name =
          "stage/play300dpi/" + lengthName(length) + "/" + variantName(variant);
      benchmark::RegisterBenchmark(name.c_str(), playback, length, variant);
    }
  }
}

}  // namespace zepbench
