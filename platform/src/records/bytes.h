// The one byte sink of the recorder: little-endian stores and loads, a
// growable buffer, and the record writer that keeps the metafile header's
// mtSize and mtMaxRecord up to date as records are appended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace zepgdi {

// Little-endian stores and loads, whatever the host's byte order.
inline void put16(uint8_t* p, uint32_t v) {
  const uint16_t w = static_cast<uint16_t>(v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(p, &w, 2);
#else
  p[0] = static_cast<uint8_t>(w);
  p[1] = static_cast<uint8_t>(w >> 8);
#endif
}
inline void put32(uint8_t* p, uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(p, &v, 4);
#else
  put16(p, v);
  put16(p + 2, v >> 16);
#endif
}
inline uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t get32(const uint8_t* p) {
  return get16(p) | static_cast<uint32_t>(get16(p + 2)) << 16;
}

// A growable byte buffer that reports failure instead of throwing and keeps
// its storage across reuse.  Once growing has failed it stays failed (every
// later grow fails too) until clear().
class ByteBuffer {
 public:
  const uint8_t* data() const { return begin_.get(); }
  uint8_t* data() { return begin_.get(); }
  size_t size() const { return static_cast<size_t>(end_ - begin_.get()); }
  size_t capacity() const { return static_cast<size_t>(limit_ - begin_.get()); }
  bool failed() const { return failed_; }
  void clear() {
    end_ = begin_.get();
    failed_ = false;
  }
  // n more bytes at the end (uninitialised); nullptr when memory runs out.
  uint8_t* grow(size_t n) {
    uint8_t* at = end_;
    return takeInPlace(n) ? at : growSlow(n);
  }
  // Takes n more bytes at end() within the storage there is; false, and
  // nothing taken, when they do not fit.  Compared as addresses, one
  // addition and one comparison: n is at most a record's size (the
  // recorder's longest, a text of 32767 bytes, is 32 KB), far from wrapping
  // an address.
  uint8_t* end() { return end_; }
  bool takeInPlace(size_t n) {
    if (reinterpret_cast<uintptr_t>(end_) + n > reinterpret_cast<uintptr_t>(limit_)) return false;
    end_ += n;
    return true;
  }
  // Sets the size, within the capacity.
  void setSize(size_t n) { end_ = begin_.get() + n; }
  // Exactly these bytes, in an allocation of exactly that size.
  bool assignExact(const uint8_t* bytes, size_t n);
  void swap(ByteBuffer& other) noexcept {
    begin_.swap(other.begin_);
    std::swap(end_, other.end_);
    std::swap(limit_, other.limit_);
    std::swap(failed_, other.failed_);
  }
  void release();  // gives the storage back to the heap

 private:
  uint8_t* growSlow(size_t n);
  std::unique_ptr<uint8_t[]> begin_;
  uint8_t* end_ = nullptr;
  uint8_t* limit_ = nullptr;
  bool failed_ = false;
};

// The metafile header in front of every recording: 18 bytes, 9 words.
constexpr size_t kHeaderBytes = 18;
constexpr uint16_t kHeaderWords = kHeaderBytes / 2;

// The recorder's writer: the header in front, records after it.
//
// Room for one short record (every record but a long text) is kept after
// the records at all times, so that a short record is only stores: the
// room for the next one is made after it.  When memory runs out, short
// records go to a spill area of the writer's own and are lost, and the
// recording can no longer be finished.
class RecordWriter {
 public:
  static constexpr size_t kShortBytes = 256;

  RecordWriter() = default;
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // A new recording into the buffer given (the writer's own when none),
  // which holds the records once finished: the header's place, filled by
  // finish().
  void start(ByteBuffer* into = nullptr) {
    buf_ = into != nullptr ? into : &own_;
    buf_->clear();
    failed_ = false;
    shortSizes_ = 0;
    longest_ = 0;
    // The storage the buffer kept, when it has room for the header and the
    // room kept after the records.
    at_ = buf_->data();
    constexpr size_t kFirstRoom = kHeaderBytes + kShortBytes;
    if (buf_->capacity() >= kFirstRoom) {
      setLimit(at_ + buf_->capacity());
    } else if (!makeRoomFor(kFirstRoom)) {
      return;
    }
    at_ += kHeaderBytes;
  }
  // The parameter bytes of a short record of paramWords words, at most
  // kShortBytes in all; write them, then call made().
  uint8_t* beginShort(uint16_t function, uint32_t paramWords) {
    uint8_t* record = at_;
    at_ += bytesOf(paramWords);
    return start(record, function, paramWords);
  }
  // Makes the room for the next short record; false once memory has run
  // out.
  bool made() { return at_ <= lastShort_ || makeRoom(); }
  // The same for a record of any size; nullptr when memory runs out.
  uint8_t* begin(uint16_t function, uint32_t paramWords) {
    if (bytesOf(paramWords) > kShortBytes && !makeRoomFor(bytesOf(paramWords))) return nullptr;
    return beginShort(function, paramWords);
  }
  // A record of words words made beforehand, copied from record, of which
  // kBytes are read: at least its size, at most kShortBytes, the rest
  // landing in the room kept after it.  Then call made().
  template <size_t kBytes>
  void putMade(const uint8_t* record, uint32_t words) {
    static_assert(kBytes <= kShortBytes, "within the room kept");
    static_assert(kBytes / 2 < 64, "a size noted as a bit");
    std::memcpy(at_, record, kBytes);
    at_ += size_t{2} * words;
    shortSizes_ |= uint64_t{1} << words;
  }
  // Room for n records of paramWords words each, written one after
  // another from the place returned (start each with startRecord), then
  // endRow(the end of the last); nullptr when memory runs out.
  uint8_t* beginRow(uint32_t paramWords, size_t n) {
    if (n > (SIZE_MAX - kShortBytes) / bytesOf(paramWords)) return nullptr;
    const size_t bytes = bytesOf(paramWords) * n + kShortBytes;
    if (static_cast<size_t>(limit_ - at_) < bytes && !makeRoomFor(bytes)) return nullptr;
    return at_;
  }
  static uint8_t* startRecord(uint8_t* record, uint16_t function, uint32_t paramWords) {
    put32(record, 3 + paramWords);
    put16(record + 4, function);
    return record + 6;
  }
  void endRow(uint8_t* end, uint32_t paramWords) {
    if (end != at_) noteSize(3 + paramWords);
    at_ = end;
  }
  // Appends META_EOF and fills the header; false when a record was lost.
  bool finish(uint16_t objects) {
    beginShort(0x0000, 0);  // META_EOF, 3 words
    if (failed_) return false;
    const size_t size = static_cast<size_t>(at_ - buf_->data());
    if (size / 2 > UINT32_MAX) return false;
    buf_->setSize(size);
    uint8_t* h = buf_->data();
    put16(h + 0, 1);             // mtType: 1, as the real GDI writes for memory and disk
    put16(h + 2, kHeaderWords);  // mtHeaderSize in words
    put16(h + 4, 0x0300);        // mtVersion
    put32(h + 6, static_cast<uint32_t>(size / 2));
    put16(h + 10, objects);
    put32(h + 12, maxRecord());
    put16(h + 16, 0);  // mtNoParameters
    return true;
  }
  // The records, once finished.
  ByteBuffer& bytes() { return *buf_; }

 private:
  static size_t bytesOf(uint32_t paramWords) { return (size_t{3} + paramWords) * 2; }
  uint8_t* start(uint8_t* record, uint16_t function, uint32_t paramWords) {
    noteSize(3 + paramWords);
    return startRecord(record, function, paramWords);
  }
  // The sizes of short records are kept as bits, so that a record of a
  // fixed size notes its size in one instruction; mtMaxRecord is the
  // highest, or the largest long record.
  void noteSize(uint32_t words) {
    if (words < 64) {
      shortSizes_ |= uint64_t{1} << words;
    } else if (words > longest_) {
      longest_ = words;
    }
  }
  uint32_t maxRecord() const {
    if (longest_ != 0) return longest_;
    return shortSizes_ == 0 ? 0 : 63 - static_cast<uint32_t>(__builtin_clzll(shortSizes_));
  }
  // The end of the storage at_ points into, at least a short record's
  // room after at_.
  void setLimit(uint8_t* limit) {
    limit_ = limit;
    lastShort_ = limit - kShortBytes;
  }
  // Room for a short record after the records; false, and the spill area
  // taking the records, when memory runs out.
  bool makeRoom() { return makeRoomFor(kShortBytes); }
  bool makeRoomFor(size_t n);

  ByteBuffer own_;
  ByteBuffer* buf_ = &own_;   // its size is kept by at_ until finish()
  uint8_t* at_ = nullptr;     // where the next record goes
  uint8_t* limit_ = nullptr;  // the end of the storage at_ points into
  // The last place with a short record's room before limit_: the records
  // end there or before it after made().
  uint8_t* lastShort_ = nullptr;
  bool failed_ = false;
  uint64_t shortSizes_ = 0;  // bit k: a record of k words was written
  uint32_t longest_ = 0;     // the largest record of 64 words or more
  uint8_t spill_[kShortBytes];
};

}  // namespace zepgdi
