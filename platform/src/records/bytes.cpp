// The byte buffer's growth and replacement; the rest of the buffer and the
// record writer are in line in the header.
#include "records/bytes.h"

#include <algorithm>
#include <new>

namespace zepgdi {

uint8_t* ByteBuffer::growSlow(size_t n) {
  const size_t size = this->size();
  if (failed_ || n > SIZE_MAX / 2 - size) {
    failed_ = true;
    return nullptr;
  }
  const size_t needed = size + n;
  const size_t grown = std::max({capacity() * 2, needed, size_t{256}});
  std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[grown]);
  if (!bigger) {
    failed_ = true;
    return nullptr;
  }
  if (size != 0) std::memcpy(bigger.get(), begin_.get(), size);
  begin_ = std::move(bigger);
  end_ = begin_.get() + needed;
  limit_ = begin_.get() + grown;
  return end_ - n;
}

bool ByteBuffer::assignExact(const uint8_t* bytes, size_t n) {
  if (capacity() != n || !begin_) {
    std::unique_ptr<uint8_t[]> exact(new (std::nothrow) uint8_t[n == 0 ? 1 : n]);
    if (!exact) return false;
    begin_ = std::move(exact);
    limit_ = begin_.get() + n;
  }
  if (n != 0) std::memcpy(begin_.get(), bytes, n);
  end_ = begin_.get() + n;
  failed_ = false;
  return true;
}

void ByteBuffer::release() {
  begin_.reset();
  end_ = limit_ = nullptr;
  failed_ = false;
}

bool RecordWriter::makeRoomFor(size_t n) {
  if (!failed_) {
    const size_t used = at_ != nullptr ? static_cast<size_t>(at_ - buf_->data()) : 0;
    buf_->setSize(used);
    if (buf_->grow(n) != nullptr) {
      buf_->setSize(used);
      at_ = buf_->data() + used;
      setLimit(buf_->data() + buf_->capacity());
      return true;
    }
    failed_ = true;
  }
  // Every short record fills the spill area from its start, and leaves
  // less room than a short record, so that it comes back here.
  at_ = spill_;
  setLimit(spill_ + kShortBytes);
  return false;
}

}  // namespace zepgdi
