// The orientation mapping: upright layout to frame coordinates.
//
// The upright layout is the symbol as orientation 0 draws it: x from 0 to W
// in reading order, y from 0 at the top down to -H.  Frame coordinates are
// the recording's logical 0.01 mm, x from 0 to FW, y from 0 down to -FH.
#pragma once

#include <cstdint>

namespace zep {

struct Point {
  int32_t x = 0;
  int32_t y = 0;
};

// Two opposite corners, in the order a Rectangle call takes them.
struct Corners {
  Point first;
  Point second;
};

class Orientation {
 public:
  Orientation(int m, int32_t W, int32_t H) : m_(m & 3), W_(W), H_(H) {}

  int quarterTurns() const { return m_; }

  // m 0 upright, 1 a quarter turn clockwise, 2 a half turn, 3 a quarter
  // turn counter-clockwise, as displayed.
  Point toFrame(Point p) const {
    switch (m_) {
      case 1:
        return toFrameAs<1>(p);
      case 2:
        return toFrameAs<2>(p);
      case 3:
        return toFrameAs<3>(p);
      default:
        return toFrameAs<0>(p);
    }
  }

  // The frame rectangle of the upright rectangle spanned by a and b, with
  // its first corner at the smaller x and the larger y, as every rectangle
  // of the picture is recorded (other readers than GDI fill only that
  // order).
  Corners toFrame(Point a, Point b) const { return sorted(toFrame(a), toFrame(b)); }

  // The same mappings with the turn M fixed at compile time, for loops that
  // map many rectangles (M must be quarterTurns()).
  template <int M>
  Point toFrameAs(Point p) const {
    if (M == 1) return {H_ + p.y, -p.x};
    if (M == 2) return {W_ - p.x, -H_ - p.y};
    if (M == 3) return {-p.y, p.x - W_};
    return p;
  }
  template <int M>
  Corners toFrameAs(Point a, Point b) const {
    return sorted(toFrameAs<M>(a), toFrameAs<M>(b));
  }

 private:
  static Corners sorted(Point p, Point q) {
    return {{p.x < q.x ? p.x : q.x, p.y > q.y ? p.y : q.y},
            {p.x < q.x ? q.x : p.x, p.y > q.y ? q.y : p.y}};
  }

  int m_;
  int32_t W_;
  int32_t H_;
};

}  // namespace zep
