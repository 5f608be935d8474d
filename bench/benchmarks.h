// Registration of the benchmark families and the counters they share.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "alloc_counter.h"

namespace zepbench {

// Counters every benchmark of one symbol per iteration reports: symbols
// per second, bytes of the finished picture per symbol, and heap
// allocations per iteration.
void reportSymbols(benchmark::State& state, uint64_t bytesPerSymbol, const AllocationMeter& meter);

// Whole calls of ZEPCODABAR: to a memory handle, a disk file in folder, the
// clipboard and a raster device.
void registerCallBenchmarks(const std::string& folder);
// Intake, encoding, layout, recording and play-back, each alone.
void registerStageBenchmarks();
// Handle output and the handle table from several threads at once.
void registerThreadBenchmarks();
// The render calls, one symbol into memory per format, on one core and on all.
void registerRenderBenchmarks();

}  // namespace zepbench
