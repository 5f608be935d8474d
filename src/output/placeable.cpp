#include "output/placeable.h"

#include "request/request.h"

namespace zep {
namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint16_t kUnitsPerInch = 2540;

// Little-endian writer over the header bytes.
class HeaderWriter {
 public:
  explicit HeaderWriter(std::array<uint8_t, kPlaceableHeaderSize>& bytes) : bytes_(bytes) {}
  void word(uint16_t value) {
    bytes_[at_++] = static_cast<uint8_t>(value & 0xFF);
    bytes_[at_++] = static_cast<uint8_t>(value >> 8);
  }
  void dword(uint32_t value) {
    word(static_cast<uint16_t>(value & 0xFFFF));
    word(static_cast<uint16_t>(value >> 16));
  }
  // XOR of the 16-bit words written so far.
  uint16_t checksum() const {
    uint16_t sum = 0;
    for (size_t i = 0; i + 1 < at_; i += 2)
      sum ^= static_cast<uint16_t>(bytes_[i] | bytes_[i + 1] << 8);
    return sum;
  }

 private:
  std::array<uint8_t, kPlaceableHeaderSize>& bytes_;
  size_t at_ = 0;
};

}  // namespace

std::array<uint8_t, kPlaceableHeaderSize> placeableHeader(int32_t xExt, int32_t yExt) {
  std::array<uint8_t, kPlaceableHeaderSize> bytes{};
  HeaderWriter out(bytes);
  out.dword(kPlaceableKey);
  out.word(0);  // metafile handle
  out.word(0);  // left
  out.word(0);  // top
  out.word(static_cast<uint16_t>(low16(xExt)));
  out.word(static_cast<uint16_t>(low16(yExt)));
  out.word(kUnitsPerInch);
  out.dword(0);  // reserved
  out.word(out.checksum());
  return bytes;
}

}  // namespace zep
