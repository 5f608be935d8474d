// The byte buffer, the record writer and the holder lists of drawing
// objects.
#include <algorithm>
#include <new>

#include "internal.h"

namespace zepgdi {

// ---- ByteBuffer ---------------------------------------------------------

uint8_t* ByteBuffer::growSlow(size_t n) {
  // Compares by subtraction because size_ + n could wrap around and pass for a small request.
  if (n > SIZE_MAX - size_) return nullptr;
  const size_t needed = size_ + n;
  if (needed > capacity_) {
    // Doubling keeps repeated appends cheap, and a larger request gets exactly what it needs: with
    // capacity 256 and size 250, n = 20 gives 512, n = 1000 gives 1250.
    size_t capacity = std::max<size_t>(capacity_ * 2, 256);
    if (capacity < needed) capacity = needed;
    std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[capacity]);
    // Nothing has changed yet, so a failed growth leaves the old bytes and size intact.
    if (!bigger) return nullptr;
    if (size_ != 0) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = capacity;
  }
  uint8_t* at = data_.get() + size_;
  size_ = needed;
  return at;
}

bool ByteBuffer::assignExact(const uint8_t* bytes, size_t n) {
  // A block of exactly n bytes is reused; otherwise the old one is freed before the copy, so bytes
  // must not point into this buffer.
  if (capacity_ != n) {
    std::unique_ptr<uint8_t[]> exact(new (std::nothrow) uint8_t[n == 0 ? 1 : n]);
    if (!exact) return false;
    data_ = std::move(exact);
    capacity_ = n;
  }
  if (n != 0) std::memcpy(data_.get(), bytes, n);
  size_ = n;
  return true;
}

void ByteBuffer::swap(ByteBuffer& other) noexcept {
  data_.swap(other.data_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
}

// ---- RecordWriter ---------------------------------------------------------

namespace {
constexpr uint32_t kEofWords = 3;
}  // namespace

void RecordWriter::start() {
  buf_.clear();
  failed_ = false;
  maxRecord_ = 0;
  uint8_t* header = buf_.grow(kHeaderBytes);
  if (header == nullptr) {
    failed_ = true;
    return;
  }
  std::memset(header, 0, kHeaderBytes);
}

bool RecordWriter::finish(uint16_t objects) {
  append(0x0000, kEofWords - 3);  // META_EOF
  // Tested after the end record is appended, so that its failure counts too and the size includes
  // it.
  if (failed_ || buf_.size() / 2 > UINT32_MAX) return false;
  uint8_t* h = buf_.data();
  put16(h + 0, 1);             // mtType: 1, as the real GDI writes for memory and disk
  put16(h + 2, kHeaderWords);  // mtHeaderSize in words
  put16(h + 4, 0x0300);        // mtVersion
  put32(h + 6, static_cast<uint32_t>(buf_.size() / 2));
  put16(h + 10, objects);
  put32(h + 12, maxRecord_);
  put16(h + 16, 0);  // mtNoParameters
  return true;
}

// ---- Holders ---------------------------------------------------------------

bool GdiObject::addHolder(uint32_t recording) {
  SpinGuard guard(holdersLock);
  // The first four holders need no allocation; only later ones can fail. Duplicates are kept, and
  // removeHolder drops one entry per call.
  if (holderCount < 4) {
    holders[holderCount++] = recording;
    return true;
  }
  try {
    moreHolders.push_back(recording);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void GdiObject::removeHolder(uint32_t recording) {
  SpinGuard guard(holdersLock);
  for (unsigned i = 0; i < holderCount; ++i) {
    if (holders[i] == recording) {
      // The last entry fills the gap, then one from moreHolders refills the array, which must stay
      // full while moreHolders has entries. Removing B from A B C D with E F behind leaves A D C F
      // and E.
      holders[i] = holders[--holderCount];
      if (!moreHolders.empty()) {
        holders[holderCount++] = moreHolders.back();
        moreHolders.pop_back();
      }
      return;
    }
  }
  auto found = std::find(moreHolders.begin(), moreHolders.end(), recording);
  if (found != moreHolders.end()) moreHolders.erase(found);
}

}  // namespace zepgdi
