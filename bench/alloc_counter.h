// Heap allocations made by the calling thread, counted by the benchmark
// binary's own operator new and malloc.
//
// The counters are per thread, so that counting does not itself make the
// threaded benchmarks contend on one cache line.  The replacements are in
// the executable and exported from it, so the dynamic linker binds the
// calls of libzepcbr32.so and libzepgdi.so to them as well.
#pragma once

#include <cstdint>

namespace zepbench {

struct AllocationCount {
  uint64_t news = 0;     // operator new, every form
  uint64_t mallocs = 0;  // malloc, calloc and realloc, operator new's included
};

// What the calling thread has allocated so far.
AllocationCount allocationsOfThisThread();

// A running count, read at the start and at the end of a measured loop.
class AllocationMeter {
 public:
  AllocationMeter() : start_(allocationsOfThisThread()) {}
  AllocationCount sinceStart() const {
    const AllocationCount now = allocationsOfThisThread();
    return {now.news - start_.news, now.mallocs - start_.mallocs};
  }

 private:
  AllocationCount start_;
};

}  // namespace zepbench
