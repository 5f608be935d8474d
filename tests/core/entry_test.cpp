// ZEPCODABAR as a host calls it: through the shared library's export.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../support/records.h"
#include "zepcbr32.h"

namespace {

using zeptest::sentinelPicture;
using zeptest::validParams;

struct OrderCase {
  const char* why;
  std::function<void(BARCODEPARAMS&)> spoil;
  int expected;
};

// Each row spoils several fields; the code is that of the first check in
// the order 19, 18, 2, 3, 6, 12, 7, 8, 13, 15, 1, 14.
TEST(Entry, FirstFailingCheckWins) {
  const OrderCase cases[] = {
      {"19 before 2",
       [](BARCODEPARAMS& p) {
         p.lOutput = 4;
         p.lMsgLen = 0;
       },
       CBE_OUTPUT},
      {"18 before 2",
       [](BARCODEPARAMS& p) {
         p.lOutput = CBO_DC;
         p.lMsgLen = 0;
       },
       CBE_DEVICE},
      {"2 before 3",
       [](BARCODEPARAMS& p) {
         p.lMsgLen = 101;
         p.lCaptionLen = 101;
       },
       CBE_MSGLEN},
      {"3 before 6",
       [](BARCODEPARAMS& p) {
         p.lCaptionLen = -1;
         p.lNarrow = 501;
       },
       CBE_CAPTIONLEN},
      {"6 before 12",
       [](BARCODEPARAMS& p) {
         p.lNarrow = -1;
         p.lRatio = 31;
       },
       CBE_NARROW},
      {"12 before 7",
       [](BARCODEPARAMS& p) {
         p.lRatio = 35;
         p.lReduce = 200;
       },
       CBE_RATIO},
      {"7 before 8",
       [](BARCODEPARAMS& p) {
         p.lReduce = -100;
         p.lHeight = 99;
       },
       CBE_REDUCE},
      {"8 before 13",
       [](BARCODEPARAMS& p) {
         p.lHeight = 20001;
         p.lPoints = 1001;
       },
       CBE_HEIGHT},
      {"13 before 15",
       [](BARCODEPARAMS& p) {
         p.lPoints = 1001;
         p.lFlags = CBF_DEVICESNAP;
         p.lDpiX = 10;
       },
       CBE_POINTS},
      {"15 before 1",
       [](BARCODEPARAMS& p) {
         p.lFlags = CBF_DEVICESNAP;
         p.lDpiX = 71;
         p.achMsg[2] = 'E';
       },
       CBE_RESOLUTION},
      {"1 before 14",
       [](BARCODEPARAMS& p) {
         p.lNarrow = 500;
         p.achMsg[2] = 'E';
       },
       CBE_BADMESSAGE},
      {"14: too wide",
       [](BARCODEPARAMS& p) {
         p.lNarrow = 500;
         p.lOutput = CBO_FILE;
       },
       CBE_TOOWIDE},
      {"14: too tall for a metafile",
       [](BARCODEPARAMS& p) {
         p.lPoints = 1000;
         p.lCaptionLen = 1;
       },
       CBE_TOOWIDE},
      {"dpi not read without snapping", [](BARCODEPARAMS& p) { p.lDpiX = 0; }, -1},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.why);
    BARCODEPARAMS p = validParams("A1234B");
    c.spoil(p);
    const BARCODEPARAMS before = p;
    METAFILEPICT picture = sentinelPicture();
    const int code = ZEPCODABAR(&p, &picture);
    if (c.expected >= 0) {
      EXPECT_EQ(code, c.expected);
      EXPECT_TRUE(zeptest::samePicture(picture, sentinelPicture()))
          << "a failure leaves the picture record as passed";
    } else {
      EXPECT_NE(code, CBE_RESOLUTION);
    }
    EXPECT_EQ(std::memcmp(&before, &p, sizeof p), 0) << "the record is not written";
  }
}

TEST(Entry, DpiCopiedInOddOrientationsWhateverTheResult) {
  const struct {
    int32_t lOrient;
    int32_t dpiXAfter;
    int code;
  } cases[] = {
      {1, 50, CBE_RESOLUTION}, {3, 50, CBE_RESOLUTION}, {2, 300, -1}, {5, 50, CBE_RESOLUTION}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lOrient);
    BARCODEPARAMS p = validParams();
    p.lFlags = CBF_DEVICESNAP;
    p.lOrient = c.lOrient;
    p.lDpiX = 300;
    p.lDpiY = 50;
    METAFILEPICT picture = sentinelPicture();
    const int code = ZEPCODABAR(&p, &picture);
    if (c.code >= 0) {
      EXPECT_EQ(code, c.code);
    }
    EXPECT_EQ(p.lDpiX, c.dpiXAfter);
  }
  // The copy stays even when a later check fails.
  BARCODEPARAMS p = validParams("A1E1B");
  p.lFlags = CBF_DEVICESNAP;
  p.lOrient = 1;
  p.lDpiX = 50;
  p.lDpiY = 600;
  METAFILEPICT picture = sentinelPicture();
  EXPECT_EQ(ZEPCODABAR(&p, &picture), CBE_BADMESSAGE);
  EXPECT_EQ(p.lDpiX, 600);
}

TEST(Entry, MissingRecordIsRefused) {
  BARCODEPARAMS p = validParams();
  METAFILEPICT picture = sentinelPicture();
  EXPECT_EQ(ZEPCODABAR(nullptr, &picture), CBE_OUTPUT);
  EXPECT_EQ(ZEPCODABAR(&p, nullptr), CBE_OUTPUT);
  EXPECT_TRUE(zeptest::samePicture(picture, sentinelPicture()));
}

TEST(Entry, LibMainAlwaysSucceeds) {
  for (uint32_t reason : {0u, 1u, 2u, 3u, 99u}) EXPECT_EQ(LIBMAIN(0, reason, nullptr), 1);
}

}  // namespace
