// The counting allocators.  malloc, calloc and realloc forward to the C
// library's own entry points; free needs no replacement.  Every form of
// operator new goes through the counted malloc, so a call made through
// operator new counts once in news and once in mallocs.
#include "alloc_counter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
// glibc's internal names for its allocator. The replacements below must forward to these: calling
// std::malloc there would bind to the replacement itself and recurse without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace {

// Static TLS of the executable: reachable without allocating, also from
// inside malloc.
thread_local uint64_t t_news = 0;
thread_local uint64_t t_mallocs = 0;

// Shared by the operator new forms without an alignment. The news counter rises once per request,
// before the loop, while each attempt inside passes through the counted malloc below, so a retry
// after a new-handler adds to mallocs only.
void* allocate(size_t size) {
  ++t_news;
  for (;;) {
    // operator new must return a non-null pointer even for size 0, but malloc(0) may return null,
    // which would be taken here for exhausted memory; hence the one-byte request.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    // A handler that returns is expected to have made memory available, so the loop tries again;
    // one that cannot must throw or end the process.
    handler();
  }
}

void* allocateAligned(size_t size, std::align_val_t alignment) {
  ++t_news;
  ++t_mallocs;  // aligned_alloc is not replaced
  const size_t a = static_cast<size_t>(alignment);
  // aligned_alloc wants a multiple of the alignment. With size 100 and alignment 64 this gives 163
  // / 64 * 64 = 128; size 0 rounds to 0, and the next line then asks for one full alignment unit.
  const size_t rounded = (size + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
  throw std::bad_alloc();
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* malloc(size_t size) {
  ++t_mallocs;
  return __libc_malloc(size);
}

__attribute__((visibility("default"))) void* calloc(size_t count, size_t size) {
  ++t_mallocs;
  return __libc_calloc(count, size);
}

__attribute__((visibility("default"))) void* realloc(void* block, size_t size) {
  ++t_mallocs;
  return __libc_realloc(block, size);
}

}  // extern "C"

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
// The nothrow forms share the throwing path, so they count alike; an exception, also one from a
// new-handler, becomes a null result.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(size_t size, std::align_val_t alignment) {
  return allocateAligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return allocateAligned(size, alignment);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return allocateAligned(size, alignment);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return allocateAligned(size, alignment);
  } catch (...) {
    return nullptr;
  }
}

// Blocks from malloc and from aligned_alloc are both released by free, so every delete form can
// ignore the size and alignment it is given.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace zepbench {

AllocationCount allocationsOfThisThread() { return {t_news, t_mallocs}; }

}  // namespace zepbench
