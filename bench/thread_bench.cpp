// Many threads at once: the whole handle call, and the handle table alone
// (creating and deleting pens and brushes).  Throughput is in wall-clock
// time, so n threads that never wait for each other make n times the
// symbols per second of one.
#include <cstdint>
#include <string>
#include <vector>

#include "benchmarks.h"
#include "requests.h"
#include "zepcbr32.h"
#include "zepgdi.h"

namespace zepbench {
namespace {

constexpr int kThreadCounts[] = {1, 2, 4, 8, 15, 16};

void handleThreads(benchmark::State& state) {
  BARCODEPARAMS params = request(12, Variant::Plain);
  std::vector<uint8_t> bytes(64 * 1024);
  UINT size = 0;
  const AllocationMeter meter;
  for (auto _ : state) {
    METAFILEPICT picture{};
    if (ZEPCODABAR(&params, &picture) != CBE_OK) {
      state.SkipWithError("ZEPCODABAR failed");
      break;
    }
    size = GetMetaFileBitsEx(picture.hMF, static_cast<UINT>(bytes.size()), bytes.data());
    DeleteMetaFile(picture.hMF);
  }
  reportSymbols(state, size, meter);
}

void objectThreads(benchmark::State& state) {
  const LOGBRUSH solid{BS_SOLID, 0x000000, 0};
  const AllocationMeter meter;
  for (auto _ : state) {
    const HPEN pen = CreatePen(PS_INSIDEFRAME, 1, 0x000000);
    const HBRUSH brush = CreateBrushIndirect(&solid);
    if (pen == 0 || brush == 0) {
      state.SkipWithError("object not created");
      break;
    }
    DeleteObject(brush);
    DeleteObject(pen);
  }
  using benchmark::Counter;
  const AllocationCount allocations = meter.sinceStart();
  state.counters["pairs/s"] = Counter(static_cast<double>(state.iterations()), Counter::kIsRate);
  state.counters["news"] = Counter(static_cast<double>(allocations.news), Counter::kAvgIterations);
}

// Work that shares nothing, of the kind a call does: each thread writes
// records of 16-bit words into a buffer of its own and reads them back.  Its
// gain at n threads is the most this machine gives n independent threads
// (a shared or throttled machine gives less than n), against which the
// gains above are read.
void ceilingThreads(benchmark::State& state) {
  std::vector<uint16_t> records(1024);
  uint32_t x = static_cast<uint32_t>(state.thread_index()) + 1;
  for (auto _ : state) {
    for (uint16_t& word : records) {
      word = static_cast<uint16_t>(x += 7);
      benchmark::ClobberMemory();
    }
    uint32_t sum = 0;
    for (uint16_t word : records) sum += word;
    x ^= sum;
  }
  benchmark::DoNotOptimize(x);
  state.counters["rounds/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

void registerThreadBenchmarks() {
  auto* handle = benchmark::RegisterBenchmark("threads/handle/len:12/text", handleThreads);
  auto* objects = benchmark::RegisterBenchmark("threads/pen+brush", objectThreads);
  auto* ceiling = benchmark::RegisterBenchmark("threads/ceiling", ceilingThreads);
  for (int threads : kThreadCounts) {
    handle->Threads(threads);
    objects->Threads(threads);
    ceiling->Threads(threads);
  }
  handle->UseRealTime();
  objects->UseRealTime();
  ceiling->UseRealTime();
}

}  // namespace zepbench
