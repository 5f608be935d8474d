// The numbering of a metafile's object table: the lowest free slot first,
// as the recorder writes it and the player reads it, found in constant time.
#pragma once

#include <cstdint>

namespace zepgdi {

// Up to 65536 slots (what a 16-bit record can name).  Slots are handed out
// upward from 0; a slot given back is remembered in a three-level bit map
// (one bit per slot, one per word of those, one per word of these), so that
// taking the lowest free slot and giving one back are a few word operations
// each, and clearing costs only what is still marked.
class SlotMap {
 public:
  static constexpr uint32_t kMostSlots = 1u << 16;

  explicit SlotMap(uint32_t limit) : limit_(limit < kMostSlots ? limit : kMostSlots) {}

  // Every slot free again.
  void clear() {
    while (top_ != 0) {
      const uint32_t m = lowest(top_);
      while (middle_[m] != 0) {
        leaf_[m * 64 + lowest(middle_[m])] = 0;
        middle_[m] &= middle_[m] - 1;
      }
      top_ &= top_ - 1;
    }
    high_ = 0;
  }

  // Takes the lowest free slot; false when all limit slots are taken.
  bool take(uint32_t* slot) {
    if (top_ != 0) {
      *slot = takeGivenBack();
      return true;
    }
    if (high_ == limit_) return false;
    *slot = high_++;
    return true;
  }

  // Gives a taken slot back.
  void release(uint32_t slot) {
    if (!taken(slot)) return;
    const uint32_t l = slot / 64;
    leaf_[l] |= uint64_t{1} << (slot % 64);
    middle_[l / 64] |= uint64_t{1} << (l % 64);
    top_ |= uint64_t{1} << (l / 64);
  }

  bool taken(uint32_t slot) const {
    return slot < high_ && (leaf_[slot / 64] >> (slot % 64) & 1) == 0;
  }
  // One more than the highest slot ever taken since clear().
  uint32_t high() const { return high_; }

 private:
  static uint32_t lowest(uint64_t v) { return static_cast<uint32_t>(__builtin_ctzll(v)); }

  // The lowest slot given back: out of line, as only a recording whose
  // objects were deleted has one.
  __attribute__((noinline)) uint32_t takeGivenBack() {
    const uint32_t m = lowest(top_);
    const uint32_t l = m * 64 + lowest(middle_[m]);
    const uint32_t slot = l * 64 + lowest(leaf_[l]);
    leaf_[l] &= leaf_[l] - 1;
    if (leaf_[l] == 0) {
      middle_[m] &= ~(uint64_t{1} << (l % 64));
      if (middle_[m] == 0) top_ &= ~(uint64_t{1} << m);
    }
    return slot;
  }

  uint32_t limit_;
  uint32_t high_ = 0;
  uint64_t top_ = 0;
  uint64_t middle_[kMostSlots / 64 / 64] = {};
  uint64_t leaf_[kMostSlots / 64] = {};
};

}  // namespace zepgdi
