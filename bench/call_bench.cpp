// Whole calls of ZEPCODABAR, as a host makes them.  The memory-handle
// benchmarks also take the bytes out (GetMetaFileBitsEx, size then copy)
// and release the handle, which is the cost of a finished picture in the
// host's hands.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "benchmarks.h"
#include "requests.h"
#include "zepcbr32.h"
#include "zepgdi.h"

namespace zepbench {
namespace {

// One symbol to a handle, out as bytes, released.  Returns the byte count,
// or 0 after reporting the failure.
UINT drawToBytes(benchmark::State& state, BARCODEPARAMS& params, std::vector<uint8_t>& bytes) {
  // The call fills this in, and the metafile handle in hMF then belongs to this function, which
  // must delete it or leak one picture per iteration.
  METAFILEPICT picture{};
  const int32_t code = ZEPCODABAR(&params, &picture);
  if (code != CBE_OK) {
    state.SkipWithError(("ZEPCODABAR returned " + std::to_string(code)).c_str());
    return 0;
  }
  // With a null buffer the function returns only the size needed, and nothing is copied.
  const UINT size = GetMetaFileBitsEx(picture.hMF, 0, nullptr);
  // The buffer only grows, so once the warm-up call has sized it, later calls with the same
  // request cause no allocation of their own here that would distort the counters.
  if (size > bytes.size()) bytes.resize(size);
  const UINT copied = GetMetaFileBitsEx(picture.hMF, static_cast<UINT>(bytes.size()), bytes.data());
  DeleteMetaFile(picture.hMF);
  return copied;
}

// The size of the metafile the request draws, measured once outside the
// timed loop.
UINT pictureSize(BARCODEPARAMS params) {
  // params is a copy, so switching the output to a handle leaves the caller's file, clipboard or
  // device request as it was.
  params.lOutput = CBO_HANDLE;
  METAFILEPICT picture{};
  if (ZEPCODABAR(&params, &picture) != CBE_OK) return 0;
  const UINT size = GetMetaFileBitsEx(picture.hMF, 0, nullptr);
  DeleteMetaFile(picture.hMF);
  return size;
}

void toHandle(benchmark::State& state, int length, Variant variant) {
  BARCODEPARAMS params = request(length, variant);
  std::vector<uint8_t> bytes(64 * 1024);
  // The meter must start after this call and after the buffer is made, so that first-use
  // allocations stay out of the count. A failure here has already marked the state as skipped, and
  // the loop then runs no iterations.
  UINT size = drawToBytes(state, params, bytes);  // warm the pools
  const AllocationMeter meter;
  for (auto _ : state) {
    size = drawToBytes(state, params, bytes);
    // Zero means drawToBytes has already reported the error; the loop must be left after
    // SkipWithError.
    if (size == 0) break;
    benchmark::DoNotOptimize(bytes.data());
  }
  reportSymbols(state, size, meter);
}

// The timed loop of the targets whose picture stays outside the host.
void timeCalls(benchmark::State& state, BARCODEPARAMS& params, METAFILEPICT& picture) {
  for (auto _ : state) {
    const int32_t code = ZEPCODABAR(&params, &picture);
    if (code != CBE_OK) {
      state.SkipWithError(("ZEPCODABAR returned " + std::to_string(code)).c_str());
      break;
    }
  }
}

void toFile(benchmark::State& state, const std::string& path, int length, bool placeable) {
  BARCODEPARAMS params = request(length, Variant::Plain, CBO_FILE);
  if (placeable) params.lFlags |= CBF_PLACEABLE;
  // achFile must also hold the terminating null, so a path as long as the array is refused: an
  // array of N bytes takes at most N - 1 characters.
  if (path.size() >= sizeof params.achFile) {
    state.SkipWithError("temporary path too long");
    return;
  }
  std::memcpy(params.achFile, path.c_str(), path.size() + 1);
  METAFILEPICT picture{};
  // An untimed first call; its result is not looked at because the same request fails again in
  // timeCalls, which reports the code.
  ZEPCODABAR(&params, &picture);
  const AllocationMeter meter;
  timeCalls(state, params, picture);
  struct stat info {};
  // Read after the timed loop from the file the calls left on disk; if stat fails the byte counter
  // shows 0.
  const uint64_t size = stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
  reportSymbols(state, size, meter);
}

void toClipboard(benchmark::State& state, int length) {
  BARCODEPARAMS params = request(length, Variant::Plain, CBO_CLIPBOARD);
  const UINT size = pictureSize(params);
  METAFILEPICT picture{};
  ZEPCODABAR(&params, &picture);
  const AllocationMeter meter;
  timeCalls(state, params, picture);
  reportSymbols(state, size, meter);
  // Comes after reportSymbols, which reads the meter, so whatever the reset allocates is not
  // charged to the calls.
  ZepClipboardReset();
}

// Played into a 300-dpi page a quarter inch from its top left corner.
void toDevice(benchmark::State& state, int length, Variant variant, bool snapped) {
  HDC page = ZepCreateRasterDC(kPagePixels, kPagePixels, kPageMm, kPageMm, 0xFFFFFFFF);
  if (page == 0) {
    state.SkipWithError("no raster device");
    return;
  }
  BARCODEPARAMS params = request(length, variant, CBO_DC);
  if (snapped) {
    params.lFlags |= CBF_DEVICESNAP;
    // The same resolution the page has: 1500 pixels over 127 mm, or 5 inches, is 300 per inch.
    params.lDpiX = params.lDpiY = 300;
  }
  params.hDC = page;
  params.fLeft = params.fTop = 0.25f;
  // Measured through a memory handle, as drawing into the page leaves no metafile to ask for its
  // size. It must precede the meter.
  const UINT size = pictureSize(params);
  METAFILEPICT picture{};
  ZEPCODABAR(&params, &picture);
  const AllocationMeter meter;
  timeCalls(state, params, picture);
  reportSymbols(state, size, meter);
  DeleteDC(page);
}

std::string lengthName(int length) { return "len:" + std::to_string(length); }

}  // namespace

void reportSymbols(benchmark::State& state, uint64_t bytesPerSymbol, const AllocationMeter& meter) {
  using benchmark::Counter;
  // Taken first, before the counter map below allocates entries that would otherwise count as the
  // benchmark's own.
  const AllocationCount allocations = meter.sinceStart();
  state.counters["symbols/s"] = Counter(static_cast<double>(state.iterations()), Counter::kIsRate);
  // Counters are summed over threads. The picture size is the same on each thread, so it is
  // averaged: four threads reporting 2000 bytes show 2000, not 8000. The allocation totals are
  // divided by the iterations instead, so 3000 news in 1000 iterations show as 3.
  state.counters["bytes"] = Counter(static_cast<double>(bytesPerSymbol), Counter::kAvgThreads);
  state.counters["news"] = Counter(static_cast<double>(allocations.news), Counter::kAvgIterations);
  state.counters["mallocs"] =
      Counter(static_cast<double>(allocations.mallocs), Counter::kAvgIterations);
}

void registerCallBenchmarks(const std::string& folder) {
  constexpr Variant kVariants[] = {Variant::Plain, Variant::NoText, Variant::Caption,
                                   Variant::BearerBox, Variant::Everything};
  for (Variant variant : kVariants) {
    for (int length : kLengths) {
      // The target check in main.cpp looks up "handle/len:12/text" and "handle/len:100/text" and
      // cuts the variant out after the "handle/len:" prefix. If the names change here without that
      // code, the verdicts silently disappear.
      const std::string name = "handle/" + lengthName(length) + "/" + variantName(variant);
      benchmark::RegisterBenchmark(name.c_str(), toHandle, length, variant);
    }
  }
  // All four file benchmarks write to this one path. The folder must exist until the benchmarks
  // have run; main keeps it alive that long.
  const std::string path = folder + "/symbol.wmf";
  for (int length : {12, 100}) {
    for (bool placeable : {false, true}) {
      const std::string name = "file/" + lengthName(length) + (placeable ? "/placeable" : "/plain");
      benchmark::RegisterBenchmark(name.c_str(), toFile, path, length, placeable);
    }
  }
  for (int length : {12, 100})
    benchmark::RegisterBenchmark(("clipboard/" + lengthName(length)).c_str(), toClipboard, length);
  for (int length : {12, 100}) {
    for (Variant variant : {Variant::Plain, Variant::NoText}) {
      const std::string name = "device300dpi/" + lengthName(length) + "/" + variantName(variant);
      benchmark::RegisterBenchmark(name.c_str(), toDevice, length, variant, false);
    }
  }
  benchmark::RegisterBenchmark("device300dpi/len:12/text/snapped", toDevice, 12, Variant::Plain,
                               true);
}

}  // namespace zepbench
