// The byte buffer and the record writer.
#include "bytes.h"

#include <algorithm>
#include <new>

namespace zepgdi {

// ---- ByteBuffer ---------------------------------------------------------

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

// ---- RecordWriter ---------------------------------------------------------

namespace {
constexpr uint32_t kEofWords = 3;
}  // namespace

void RecordWriter::start() {
  buf_.clear();
  shortSizes_ = 0;
  longest_ = 0;
  // Filled by finish(); without memory the buffer stays failed.
  if (uint8_t* header = buf_.grow(kHeaderBytes)) std::memset(header, 0, kHeaderBytes);
}

uint32_t RecordWriter::maxRecord() const {
  if (longest_ != 0) return longest_;
  return shortSizes_ == 0 ? 0 : 63 - static_cast<uint32_t>(__builtin_clzll(shortSizes_));
}

bool RecordWriter::finish(uint16_t objects) {
  append(0x0000, kEofWords - 3);  // META_EOF
  if (buf_.failed() || buf_.size() / 2 > UINT32_MAX) return false;
  uint8_t* h = buf_.data();
  put16(h + 0, 1);             // mtType: 1, as the real GDI writes for memory and disk
  put16(h + 2, kHeaderWords);  // mtHeaderSize in words
  put16(h + 4, 0x0300);        // mtVersion
  put32(h + 6, static_cast<uint32_t>(buf_.size() / 2));
  put16(h + 10, objects);
  put32(h + 12, maxRecord());
  put16(h + 16, 0);  // mtNoParameters
  return true;
}

}  // namespace zepgdi
