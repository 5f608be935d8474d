// Bars and bearers as recorded, against the corner tables of the layout.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>

#include "../support/live_objects.h"
#include "../support/picture.h"
#include "../support/records.h"

namespace zeptest {

inline std::ostream& operator<<(std::ostream& out, const RectCall& r) {
  return out << "(" << r.x1 << ", " << r.y1 << ")-(" << r.x2 << ", " << r.y2 << ")";
}

namespace {

// Patterns of the characters used here, from the published Codabar table.
const std::map<char, std::string> kPattern = {
    {'A', "31423231"}, {'B', "32323141"}, {'1', "31314231"}, {'0', "31313241"}, {':', "41314141"}};

std::string elementsOf(const std::string& message, int q) {
  std::string e(static_cast<size_t>(q), '1');
  for (char c : message) e += kPattern.at(c);
  return e + std::string(static_cast<size_t>(q), '1');
}

struct Upright {
  int left, top, right, bottom;
};

// Bar rectangles and the bar extent (s, nominal e) in the upright layout.
std::vector<Upright> uprightBars(const std::string& elements, int n, int w, int r, int T, int h,
                                 int& s, int& e) {
  std::vector<Upright> bars;
  int X = 0;
  s = -1;
  for (char c : elements) {
    const int width = (c == '2' || c == '4') ? w : n;
    if (c == '3' || c == '4') {
      if (s == -1) s = X;
      e = X + width;
      bars.push_back({X, -T, X + width - r, -T - h});
    }
    X += width;
  }
  return bars;
}

// The corner table for bars; orientation 1 with its first corner at the
// smaller x and the larger y.
RectCall barCall(int m, Upright u, int W, int H) {
  switch (m) {
    case 0:
      return {u.left, u.top, u.right, u.bottom};
    case 1:
      return {H + u.bottom, -u.left, H + u.top, -u.right};
    case 2:
      return {W - u.right, -H - u.bottom, W - u.left, -H - u.top};
    default:
      return {-u.top, u.right - W, -u.bottom, u.left - W};
  }
}

// The bearer table, row by row, in recording order.
std::vector<RectCall> bearerCalls(int m, int s, int e, int k, int T, int h, int W, int H,
                                  bool box) {
  std::vector<RectCall> calls;
  switch (m) {
    case 0:
      calls = {{s, -T, e, -T - k}, {s, -T - h + k, e, -T - h}};
      if (box) calls.insert(calls.end(), {{0, -T, k, -T - h}, {W - k, -T, W, -T - h}});
      break;
    case 1:
      calls = {{H - T - h, -s, H - T - h + k, -e}, {H - T - k, -s, H - T, -e}};
      if (box)
        calls.insert(calls.end(), {{H - T - h, 0, H - T, -k}, {H - T - h, k - W, H - T, -W}});
      break;
    case 2:
      calls = {{W - e, T + h - H, W - s, T + h - H - k}, {W - e, T + k - H, W - s, T - H}};
      if (box) calls.insert(calls.end(), {{0, T + h - H, k, T - H}, {W - k, T + h - H, W, T - H}});
      break;
    default:
      calls = {{T, e - W, T + k, s - W}, {T + h - k, e - W, T + h, s - W}};
      if (box) calls.insert(calls.end(), {{T, 0, T + h, -k}, {T, k - W, T + h, -W}});
  }
  return calls;
}

struct BarCase {
  const char* why;
  std::string message;
  uint32_t flags;
  int32_t lReduce;
  int32_t lCaptionLen;
  int q;  // quiet zone the flags give
  int r;  // lReduce x n / 100, halves to even
};

class BarsAndBearers : public LiveObjectsTest, public ::testing::WithParamInterface<int> {};

TEST_P(BarsAndBearers, FollowTheCornerTables) {
  const int m = GetParam();
  const int n = 10, w = 25, h = 800, text = 353;
  const BarCase cases[] = {
      {"plain bars", "A1B", CBF_NOTEXT, 0, 0, 0, 0},
      {"one character, its own start and stop: four bars", "A", CBF_NOTEXT, 0, 0, 0, 0},
      {"one character between quiet zones", "B", CBF_NOTEXT | CBF_QUIETZONE, 10, 0, 10, 1},
      {"reduction 25 % of 10 is 2 (2.5 to even)", "A1B", CBF_NOTEXT, 25, 0, 0, 2},
      {"negative reduction widens to the right (-1.5 to -2)", "A:0B", CBF_NOTEXT, -15, 0, 0, -2},
      {"text above and caption above move the bars down", "A1B", CBF_TEXTABOVE, 0, 4, 0, 0},
      {"text below, caption below: bars at the top", "A1B", CBF_CAPTIONBELOW, 0, 4, 0, 0},
      {"bearer bars without quiet zones", "A1B", CBF_NOTEXT | CBF_BEARER, 25, 0, 0, 2},
      {"quiet zones without bearer", "A1B", CBF_NOTEXT | CBF_QUIETZONE, 0, 0, 10, 0},
      {"bearer box (0.5 to 0)", "A10B", CBF_QUIETZONE | CBF_BEARER | CBF_TEXTABOVE, 5, 3, 12, 0},
      {"99 % of 10 is 10: narrow bars of no width are still recorded", "A1B", CBF_NOTEXT, 99, 0, 0,
       10},
      {"-99 % of 10 is -10: the last bar reaches the symbol's end", "A1B", CBF_NOTEXT, -99, 0, 0,
       -10},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.why);
    BARCODEPARAMS p = validParams(c.message);
    p.lNarrow = n;
    p.lHeight = h;
    p.lReduce = c.lReduce;
    p.lFlags = c.flags;
    p.lCaptionLen = c.lCaptionLen;
    p.lOrient = m;
    p.crBack = 0xFFFFFFFF;  // transparent: every rectangle is a bar or bearer
    const Drawn d = drawToHandle(p);
    ASSERT_EQ(d.code, CBE_OK);
    ASSERT_TRUE(d.wmf.valid) << d.wmf.listing();

    const bool noText = (c.flags & CBF_NOTEXT) != 0;
    const int IB = noText ? 0 : text;
    const int CB = c.lCaptionLen ? text : 0;
    const int T = ((c.flags & CBF_TEXTABOVE) ? IB : 0) + ((c.flags & CBF_CAPTIONBELOW) ? 0 : CB);
    const int H = IB + h + CB;
    const int r = c.r;
    const std::string elements = elementsOf(c.message, c.q);
    int W = 0;
    for (char e : elements) W += (e == '2' || e == '4') ? w : n;
    int s = 0, e = 0;
    std::vector<RectCall> expected;
    for (const Upright& u : uprightBars(elements, n, w, r, T, h, s, e))
      expected.push_back(barCall(m, u, W, H));
    if (c.flags & CBF_BEARER) {
      const bool box = c.q != 0;
      for (const RectCall& b : bearerCalls(m, box ? 0 : s, box ? W : e, 2 * n, T, h, W, H, box))
        expected.push_back(b);
    }
    EXPECT_EQ(rectangles(d.wmf), expected) << d.wmf.listing();
    const bool turned = m % 2 == 1;
    EXPECT_EQ(d.picture.xExt, turned ? H : W);
    EXPECT_EQ(d.picture.yExt, turned ? W : H);
  }
}

INSTANTIATE_TEST_SUITE_P(Orientations, BarsAndBearers, ::testing::Values(0, 1, 2, 3));

TEST_F(LiveObjectsTest, BearerBarsEndWhereTheLastGapBegins) {
  // Without quiet zones the bearers run from 0 to W - n in the upright
  // layout; in orientation 2 that is frame x from n to W.
  BARCODEPARAMS p = validParams("A1B");
  p.lNarrow = 10;
  p.lFlags = CBF_BEARER | CBF_NOTEXT;
  p.lOrient = 2;
  const Drawn d = drawToHandle(p);
  ASSERT_EQ(d.code, CBE_OK);
  const auto rects = rectangles(d.wmf);
  ASSERT_GE(rects.size(), 3u);
  const RectCall lower = rects[rects.size() - 2];
  EXPECT_EQ(lower.x1, 10);
  EXPECT_EQ(lower.x2, d.picture.xExt);
}

TEST_F(LiveObjectsTest, HalfTurnRecordsTheSameRectanglesTurnedAboutTheCentre) {
  BARCODEPARAMS p = validParams("A1:0B");
  p.lFlags = CBF_BEARER | CBF_QUIETZONE;
  p.lReduce = 12;
  p.lCaptionLen = 2;
  const Drawn upright = drawToHandle(p);
  p.lOrient = 2;
  const Drawn turned = drawToHandle(p);
  ASSERT_EQ(upright.code, CBE_OK);
  ASSERT_EQ(turned.code, CBE_OK);
  const auto a = rectangles(upright.wmf);
  const auto b = rectangles(turned.wmf);
  ASSERT_EQ(a.size(), b.size());
  const int FW = upright.picture.xExt, FH = upright.picture.yExt;
  std::multiset<std::tuple<int, int, int, int>> turnedBack, original;
  for (const RectCall& r : a) original.insert({r.x1, r.y1, r.x2, r.y2});
  for (const RectCall& r : b) turnedBack.insert({FW - r.x2, -FH - r.y2, FW - r.x1, -FH - r.y1});
  EXPECT_EQ(turnedBack, original);
}

}  // namespace
}  // namespace zeptest
