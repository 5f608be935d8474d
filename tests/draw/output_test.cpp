// The output stage's own arithmetic: the placeable header's bytes and the
// viewport of a device.  What the targets deliver is the contract suite's
// (tests/contract), run natively and under Windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "output/delivery.h"
#include "output/placeable.h"

namespace zeptest {
namespace {

// Pins results worked out beforehand for two calculations. The header tests compare raw bytes,
// reading 16-bit fields low byte first. The viewport tests feed device sizes and positions through
// deviceViewport and check the rectangle on success or the refusal on unusable input.
TEST(PlaceableHeader, BytesOfTheExample) {
  const auto h = zep::placeableHeader(5000, 1500);
  // 5000 is 0x1388, stored as 88 13 at offset 10, with 1500 after it as DC 05; the last two bytes
  // are the checksum, 0x48A9.
  const std::vector<uint8_t> expected = {0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x00, 0x00,
                                         0x00, 0x00, 0x88, 0x13, 0xDC, 0x05, 0xEC, 0x09,
                                         0x00, 0x00, 0x00, 0x00, 0xA9, 0x48};
  EXPECT_EQ(std::vector<uint8_t>(h.begin(), h.end()), expected);
}

TEST(PlaceableHeader, ChecksumOfEqualExtentsIsTheFixedFields) {
  const auto h = zep::placeableHeader(1234, 1234);
  // The checksum XORs the header's words, so equal extents cancel and 1234 leaves no trace.
  EXPECT_EQ(h[20] | h[21] << 8, 0x5EFD);
  const auto big = zep::placeableHeader(40000, 3);
  // 40000 is above the int16_t maximum but must keep its bit pattern, 0x9C40, not be clamped.
  EXPECT_EQ(big[10] | big[11] << 8, 40000 & 0xFFFF) << "low 16 bits";
}

TEST(DeviceViewport, ExamplesOfTheLayout) {
  // Extents are hundredths of a millimetre and positions inches: 40 mm * 2400 / 203 = 472.9 gives
  // 473 pixels, and 25.4 * 2400 / 203 = 300.3 gives 300.
  const struct {
    zep::DeviceSize device;
    int32_t xExt, yExt;
    float left, top;
    zep::Viewport expected;
    const char* why;
  } cases[] = {
      {{2400, 203, 3300, 279}, 4000, 1500, 1.0f, 0.5f, {300, 150, 473, 177}, "letter page"},
      {{512, 256, 512, 256}, 4025, 4075, 0, 0, {0, 0, 80, 82}, "80.5 and 81.5 to even"},
      {{512, 256, 512, 256}, 100, 100, -0.5f, 2.0f, {-25, 102, 2, 2}, "25.4 in single precision"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    zep::Viewport v;
    ASSERT_TRUE(zep::deviceViewport(c.device, c.xExt, c.yExt, c.left, c.top, v));
    EXPECT_EQ(v.ox, c.expected.ox);
    EXPECT_EQ(v.oy, c.expected.oy);
    EXPECT_EQ(v.ex, c.expected.ex);
    EXPECT_EQ(v.ey, c.expected.ey);
  }
}

TEST(DeviceViewport, UnusableDeviceOrPosition) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 1e9 inches on this page come to about 3e11 pixels, which must be refused, not wrapped into
  // int32_t.
  const struct {
    zep::DeviceSize device;
    float left, top;
    const char* why;
  } cases[] = {
      {{0, 203, 3300, 279}, 0, 0, "no width in pixels"},
      {{2400, 0, 3300, 279}, 0, 0, "no width in millimetres"},
      {{2400, 203, 0, 279}, 0, 0, "no height in pixels"},
      {{2400, 203, 3300, 0}, 0, 0, "no height in millimetres"},
      {{2400, 203, 3300, 279}, nan, 0, "not a number"},
      {{2400, 203, 3300, 279}, 0, inf, "infinite"},
      {{2400, 203, 3300, 279}, 1e9f, 0, "beyond 32-bit pixels"},
      {{2400, 203, 3300, 279}, 0, -1e9f, "beyond 32-bit pixels, negative"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    zep::Viewport v;
    EXPECT_FALSE(zep::deviceViewport(c.device, 4000, 1500, c.left, c.top, v));
  }
}

}  // namespace
}  // namespace zeptest
