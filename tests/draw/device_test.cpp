// Play-back into a raster device: every bar lands on the pixels the
// viewport puts it on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../support/live_objects.h"
#include "../support/picture.h"
#include "../support/records.h"
#include "layout/rounding.h"

namespace zeptest {
namespace {

struct Span {
  double from, to;  // device pixels along the symbol's axis
};

bool isBlack(DWORD pixel) { return (pixel & 0xFFFFFF) == 0; }
bool isWhite(DWORD pixel) { return (pixel & 0xFFFFFF) == 0xFFFFFF; }

class DevicePlayback : public LiveObjectsTest, public ::testing::WithParamInterface<int> {};

// 600 dpi: 3000 pixels over 127 mm.
TEST_P(DevicePlayback, BarsLandOnTheirPixelsAt600Dpi) {
  const int m = GetParam();
  BARCODEPARAMS p = validParams("A1234B");
  p.lFlags = CBF_NOTEXT | CBF_DEVICESNAP | CBF_QUIETZONE;
  p.lDpiX = p.lDpiY = 600;
  p.lOrient = m;
  p.lReduce = 10;
  const Drawn recorded = drawToHandle(p);
  ASSERT_EQ(recorded.code, CBE_OK);
  // Recorded in logical units through the handle target, these rectangles are the reference for
  // the pixels that the device target draws.
  const std::vector<RectCall> bars = rectangles(recorded.wmf);  // background first
  ASSERT_GT(bars.size(), 1u);

  HDC dc = ZepCreateRasterDC(3000, 3000, 127, 127, 0xFF808080);
  ASSERT_NE(dc, 0u);
  p.lOutput = CBO_DC;
  p.hDC = dc;
  p.fLeft = 0.1f;  // 60 pixels at 600 dpi
  p.fTop = 0.2f;   // 120
  METAFILEPICT m2 = sentinelPicture();
  ASSERT_EQ(ZEPCODABAR(&p, &m2), CBE_OK);
  EXPECT_EQ(m2.hMF, 0u);

  const double px = static_cast<float>(3000.0 / 127.0);
  // Repeats the viewport sum with the same float scale and tie rule. A pixel more or less here
  // would shift the expected edges.
  const int ex = static_cast<int>(zep::roundHalfEven(m2.xExt * px / 100));
  const int ey = static_cast<int>(zep::roundHalfEven(m2.yExt * px / 100));
  const double ox = 60, oy = 120;
  auto devX = [&](int x) { return ox + static_cast<double>(x) * ex / m2.xExt; };
  // Logical y is negative going down and device y grows downwards, so the sign is turned: y =
  // -yExt lands on oy + ey.
  auto devY = [&](int y) { return oy + static_cast<double>(y) * ey / -m2.yExt; };

  int w = 0, h = 0, stride = 0;
  const DWORD* pixels = ZepGetRasterPixels(dc, &w, &h, &stride);
  ASSERT_NE(pixels, nullptr);
  // The stride is in bytes and a pixel takes four.
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * (stride / 4) + x]; };

  // The bars as device spans along the symbol's axis.
  const bool vertical = m % 2 == 0;
  std::vector<Span> spans;
  // Starts at 1 to leave out the background.
  for (size_t i = 1; i < bars.size(); ++i) {
    const RectCall& r = bars[i];
    // The bars follow each other along x in orientations 0 and 2, along y in 1 and 3.
    spans.push_back(vertical ? Span{devX(r.x1), devX(r.x2)} : Span{devY(r.y1), devY(r.y2)});
  }
  // A line across the middle of the bars, along the axis.
  const int across = vertical ? static_cast<int>(oy + ey / 2.0) : static_cast<int>(ox + ex / 2.0);
  const int first = static_cast<int>(vertical ? ox : oy), last = first + (vertical ? ex : ey);
  int blacks = 0;
  for (int i = first; i < last; ++i) {
    // A pixel belongs to a bar when its centre lies inside. A bar from 70.0 to 74.3 covers pixels
    // 70 to 73, since the centre 74.5 is beyond its edge.
    const double centre = i + 0.5;
    bool inside = false, nearEdge = false;
    for (const Span& s : spans) {
      const double lo = std::min(s.from, s.to), hi = std::max(s.from, s.to);
      if (centre > lo + 0.01 && centre < hi - 0.01) inside = true;
      if (std::abs(centre - lo) <= 0.01 || std::abs(centre - hi) <= 0.01) nearEdge = true;
    }
    // A centre within 0.01 of an edge could fall on either side through rounding, so that pixel is
    // not judged.
    if (nearEdge) continue;
    const DWORD pixel = vertical ? at(i, across) : at(across, i);
    if (inside) {
      EXPECT_TRUE(isBlack(pixel)) << "bar pixel " << i << std::hex << " " << pixel;
      ++blacks;
    } else {
      EXPECT_TRUE(isWhite(pixel)) << "space pixel " << i << std::hex << " " << pixel;
    }
  }
  // Without this the loop could pass with no bar pixel tested, for example if the spans missed the
  // scan line.
  EXPECT_GT(blacks, 100);
  // Outside the picture the device keeps its own grey.
  EXPECT_EQ(at(static_cast<int>(ox) - 1, static_cast<int>(oy) - 1) & 0xFFFFFF, 0x808080u);
  // Pixel ox + ex is the first one past the picture; the check looks one further out in both
  // directions.
  EXPECT_EQ(at(static_cast<int>(ox) + ex + 1, static_cast<int>(oy) + ey + 1) & 0xFFFFFF, 0x808080u);
  DeleteDC(dc);
}

INSTANTIATE_TEST_SUITE_P(Orientations, DevicePlayback, ::testing::Values(0, 1, 2, 3));

}  // namespace
}  // namespace zeptest
