#include "request/request.h"

#include <gtest/gtest.h>

#include <functional>

#include "../support/records.h"

namespace {

using zeptest::validParams;

struct CodeCase {
  const char* why;
  std::function<void(BARCODEPARAMS&)> spoil;
  int expected;
};

TEST(ReadRequest, FieldBoundariesAndCodes) {
  const CodeCase cases[] = {
      {"output 4", [](BARCODEPARAMS& p) { p.lOutput = 4; }, CBE_OUTPUT},
      {"output -1", [](BARCODEPARAMS& p) { p.lOutput = -1; }, CBE_OUTPUT},
      {"output 3 needs a device", [](BARCODEPARAMS& p) { p.lOutput = CBO_DC; }, CBE_DEVICE},
      {"output 3 with a device",
       [](BARCODEPARAMS& p) {
         p.lOutput = CBO_DC;
         p.hDC = 5;
       },
       CBE_OK},
      {"device ignored for other targets", [](BARCODEPARAMS& p) { p.hDC = 0; }, CBE_OK},
      {"message length 0", [](BARCODEPARAMS& p) { p.lMsgLen = 0; }, CBE_MSGLEN},
      {"message length 101", [](BARCODEPARAMS& p) { p.lMsgLen = 101; }, CBE_MSGLEN},
      {"message length 100", [](BARCODEPARAMS& p) { p.lMsgLen = 100; }, CBE_OK},
      {"message length 65537 counts as 1", [](BARCODEPARAMS& p) { p.lMsgLen = 65537; }, CBE_OK},
      {"message length 65535 counts as -1", [](BARCODEPARAMS& p) { p.lMsgLen = 65535; },
       CBE_MSGLEN},
      {"message length 65536 counts as 0", [](BARCODEPARAMS& p) { p.lMsgLen = 65536; }, CBE_MSGLEN},
      {"caption -1", [](BARCODEPARAMS& p) { p.lCaptionLen = -1; }, CBE_CAPTIONLEN},
      {"caption 101", [](BARCODEPARAMS& p) { p.lCaptionLen = 101; }, CBE_CAPTIONLEN},
      {"caption 65537: all 32 bits count", [](BARCODEPARAMS& p) { p.lCaptionLen = 65537; },
       CBE_CAPTIONLEN},
      {"caption 100", [](BARCODEPARAMS& p) { p.lCaptionLen = 100; }, CBE_OK},
      {"narrow -1", [](BARCODEPARAMS& p) { p.lNarrow = -1; }, CBE_NARROW},
      {"narrow 501", [](BARCODEPARAMS& p) { p.lNarrow = 501; }, CBE_NARROW},
      {"narrow 500", [](BARCODEPARAMS& p) { p.lNarrow = 500; }, CBE_OK},
      {"narrow 65536 counts as 0, the default", [](BARCODEPARAMS& p) { p.lNarrow = 65536; },
       CBE_OK},
      {"ratio 19", [](BARCODEPARAMS& p) { p.lRatio = 19; }, CBE_RATIO},
      {"ratio 31", [](BARCODEPARAMS& p) { p.lRatio = 31; }, CBE_RATIO},
      {"ratio -25", [](BARCODEPARAMS& p) { p.lRatio = -25; }, CBE_RATIO},
      {"ratio 1 is not the default", [](BARCODEPARAMS& p) { p.lRatio = 1; }, CBE_RATIO},
      {"ratio 20", [](BARCODEPARAMS& p) { p.lRatio = 20; }, CBE_OK},
      {"ratio 30", [](BARCODEPARAMS& p) { p.lRatio = 30; }, CBE_OK},
      {"ratio before reduction",
       [](BARCODEPARAMS& p) {
         p.lRatio = 35;
         p.lReduce = 200;
       },
       CBE_RATIO},
      {"reduce -100", [](BARCODEPARAMS& p) { p.lReduce = -100; }, CBE_REDUCE},
      {"reduce 100", [](BARCODEPARAMS& p) { p.lReduce = 100; }, CBE_REDUCE},
      {"reduce -99", [](BARCODEPARAMS& p) { p.lReduce = -99; }, CBE_OK},
      {"reduce 99", [](BARCODEPARAMS& p) { p.lReduce = 99; }, CBE_OK},
      {"reduce 65536 + 5 counts as 5", [](BARCODEPARAMS& p) { p.lReduce = 65541; }, CBE_OK},
      {"height 99", [](BARCODEPARAMS& p) { p.lHeight = 99; }, CBE_HEIGHT},
      {"height 20001", [](BARCODEPARAMS& p) { p.lHeight = 20001; }, CBE_HEIGHT},
      {"height -5", [](BARCODEPARAMS& p) { p.lHeight = -5; }, CBE_HEIGHT},
      {"height 65636: all 32 bits count", [](BARCODEPARAMS& p) { p.lHeight = 65636; }, CBE_HEIGHT},
      {"height 100", [](BARCODEPARAMS& p) { p.lHeight = 100; }, CBE_OK},
      {"height 20000", [](BARCODEPARAMS& p) { p.lHeight = 20000; }, CBE_OK},
      {"points 1001", [](BARCODEPARAMS& p) { p.lPoints = 1001; }, CBE_POINTS},
      {"points 1000", [](BARCODEPARAMS& p) { p.lPoints = 1000; }, CBE_OK},
      {"points -5 gives the default", [](BARCODEPARAMS& p) { p.lPoints = -5; }, CBE_OK},
      {"points 65536 + 1001 counts as 1001", [](BARCODEPARAMS& p) { p.lPoints = 66537; },
       CBE_POINTS},
      {"height before points",
       [](BARCODEPARAMS& p) {
         p.lHeight = 1;
         p.lPoints = 5000;
       },
       CBE_HEIGHT},
      {"output before everything",
       [](BARCODEPARAMS& p) {
         p.lOutput = 4;
         p.lMsgLen = 0;
       },
       CBE_OUTPUT},
      {"device before message length",
       [](BARCODEPARAMS& p) {
         p.lOutput = 3;
         p.lMsgLen = 0;
       },
       CBE_DEVICE},
      {"message length before caption",
       [](BARCODEPARAMS& p) {
         p.lMsgLen = 0;
         p.lCaptionLen = -1;
       },
       CBE_MSGLEN},
      {"caption before narrow",
       [](BARCODEPARAMS& p) {
         p.lCaptionLen = 101;
         p.lNarrow = 501;
       },
       CBE_CAPTIONLEN},
      {"narrow before ratio",
       [](BARCODEPARAMS& p) {
         p.lNarrow = 501;
         p.lRatio = 99;
       },
       CBE_NARROW},
      {"reduce before height",
       [](BARCODEPARAMS& p) {
         p.lReduce = 100;
         p.lHeight = 1;
       },
       CBE_REDUCE},
      {"unused flag bits, colours, orientation and font are not checked",
       [](BARCODEPARAMS& p) {
         p.lFlags = 0xFFFE0160u;
         p.lOrient = -7;
         p.crBar = p.crBack = p.crText = 0xDEADBEEFu;
         std::memset(p.achFont, 0xFF, sizeof p.achFont);
       },
       CBE_OK},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.why);
    BARCODEPARAMS p = validParams("A" + std::string(98, '1') + "B");
    p.lMsgLen = 6;
    c.spoil(p);
    zep::Request r;
    EXPECT_EQ(zep::readRequest(p, r), c.expected);
  }
}

TEST(ReadRequest, DefaultsAndRequestValues) {
  BARCODEPARAMS p = validParams();
  p.lMsgLen = 65536 + 6;
  p.lCaptionLen = 3;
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
