/*
 * Checks what readRequest leaves in a Request after it accepts a parameter record. Each test
 * starts from validParams, changes the fields it is about and requires CBE_OK before it reads the
 * result. The table tests build a new record and request for each row, so one row cannot affect
 * the next.
 */
#include "request/request.h"

#include <gtest/gtest.h>

#include "../support/records.h"

namespace {

using zeptest::validParams;

// The bounds of every field and the order of the checks are the intake
// table's, run through ZEPCODABAR (entry_test.cpp).  Here: the request
// values intake leaves for the later stages.

TEST(ReadRequest, DefaultsAndRequestValues) {
  BARCODEPARAMS p = validParams();
  // Only the low 16 bits of the length count: 65542 gives 6, the length of A1234B.
  p.lMsgLen = 65536 + 6;
  p.lCaptionLen = 3;
  // The caption holds a NUL, so it is copied by count; a string copy would stop after the x.
  std::memcpy(p.achCaption, "x\0y", 3);
  zep::Request r;
  ASSERT_EQ(zep::readRequest(p, r), CBE_OK);
  EXPECT_EQ(r.message, "A1234B");
  EXPECT_EQ(r.caption, std::string_view("x\0y", 3));
  EXPECT_EQ(r.narrow, 33);
  EXPECT_EQ(r.ratio, 2.5f);
  EXPECT_EQ(r.barHeight, 2540);
  EXPECT_EQ(r.points, 10);
  EXPECT_EQ(r.backColour, 0x00FFFFFFu) << "both colours 0 give a white background";
  EXPECT_FALSE(r.transparent);
  EXPECT_EQ(r.faceName, p.achFont);
}

TEST(ReadRequest, RatioIsSinglePrecision) {
  const struct {
    int32_t lRatio;
    float ratio;
  } cases[] = {{23, 2.3f}, {29, 2.9f}, {0, 2.5f}, {20, 2.0f}, {30, 3.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lRatio);
    BARCODEPARAMS p = validParams();
    p.lRatio = c.lRatio;
    zep::Request r;
    ASSERT_EQ(zep::readRequest(p, r), CBE_OK);
    // Exact comparison: 23 must give the float 2.3f to the last bit, and 0 selects 2.5.
    EXPECT_EQ(r.ratio, c.ratio);
  }
}

TEST(ReadRequest, BackgroundDefaultAndTransparency) {
  const struct {
    uint32_t bar, back, expected;
    bool transparent;
    const char* why;
  } cases[] = {
      {0, 0, 0x00FFFFFF, false, "both 0: white background"},
      {0x000000FF, 0, 0, false, "red bars keep the black background"},
      {0, 0x00123456, 0x00123456, false, "background kept"},
      {0, 0xFFFFFFFF, 0xFFFFFFFF, true, "transparent with black bars"},
      {0x00FF0000, 0xFFFFFFFF, 0xFFFFFFFF, true, "transparent with blue bars"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    BARCODEPARAMS p = validParams();
    p.crBar = c.bar;
    p.crBack = c.back;
    zep::Request r;
    ASSERT_EQ(zep::readRequest(p, r), CBE_OK);
    EXPECT_EQ(r.backColour, c.expected);
    EXPECT_EQ(r.transparent, c.transparent);
  }
}

TEST(ReadRequest, OrientationLowTwoBits) {
  // Negative values follow two's complement: -3 ends in binary 01 and gives 1, where -3 % 4 would
  // give -3.
  const struct {
    int32_t lOrient;
    int m;
  } cases[] = {{4, 0}, {5, 1}, {-3, 1}, {-1, 3}, {7, 3}, {2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lOrient);
    BARCODEPARAMS p = validParams();
    p.lOrient = c.lOrient;
    zep::Request r;
    ASSERT_EQ(zep::readRequest(p, r), CBE_OK);
    EXPECT_EQ(r.orientation, c.m);
  }
}

}  // namespace
