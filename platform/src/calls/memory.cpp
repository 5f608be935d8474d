// Global memory blocks: zero-filled, reached through GlobalLock, with a lock
// count.
#include "objects/memory.h"

#include <new>

#include "system/faults.h"

namespace zepgdi {
namespace {

constexpr int kMostLocks = 255;  // as Windows counts them
// The most a 32-bit Windows process can ask for; larger sizes fail.
constexpr SIZE_T kLargestBlock = 0x7FFFFFFF;

using HeldBlock = Held<GlobalBlock>;

}  // namespace

// Frees a block; the clipboard uses it for what it owns.  The check of the
// handle and the freeing are one step under the block's lock, so a second
// free racing the first, or a stale handle, frees nothing.
bool freeGlobal(HGLOBAL h) {
  GlobalBlock* b = nullptr;
  {
    const HeldBlock held(h, Kind::Global);
    if (!held) return false;
    b = held.get();
    b->liveUnder = 0;
    b->data.reset();
    b->size = 0;
  }
  retire(b);
  return true;
}

}  // namespace zepgdi

using namespace zepgdi;

extern "C" {

HGLOBAL ZepGlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  (void)uFlags;  // every block is movable and zero-filled
  if (faultFor(Call::GlobalAlloc, dwBytes > INT32_MAX ? INT32_MAX : static_cast<int>(dwBytes))) {
    return 0;
  }
  if (dwBytes > kLargestBlock) return 0;
  std::unique_ptr<uint8_t[]> data;
  if (dwBytes != 0) {
    data.reset(new (std::nothrow) uint8_t[dwBytes]());
    if (!data) return 0;
  }
  GlobalBlock* b = reserve<GlobalBlock>(Kind::Global);
  if (b == nullptr) return 0;
  {
    SpinGuard guard(b->lock);
    b->data = std::move(data);
    b->size = dwBytes;
    b->locks = 0;
    b->liveUnder = b->handle.load(std::memory_order_relaxed);
  }
  return publish(b);
}

LPVOID ZepGlobalLock(HGLOBAL hMem) {
  if (faultFor(Call::GlobalLock)) return nullptr;
  const HeldBlock b(hMem, Kind::Global);
  if (!b || b->size == 0) return nullptr;
  if (b->locks < kMostLocks) ++b->locks;
  return b->data.get();
}

BOOL ZepGlobalUnlock(HGLOBAL hMem) {
  const HeldBlock b(hMem, Kind::Global);
  if (!b) return FALSE;
  const int locks = b->locks;
  if (locks > 0) b->locks = locks - 1;
  return locks > 1 ? TRUE : FALSE;
}

SIZE_T ZepGlobalSize(HGLOBAL hMem) {
  const HeldBlock b(hMem, Kind::Global);
  return b ? b->size : 0;
}

HGLOBAL ZepGlobalFree(HGLOBAL hMem) {
  if (hMem == 0) return 0;
  return freeGlobal(hMem) ? 0 : hMem;
}

}  // extern "C"
