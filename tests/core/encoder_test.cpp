#include "encode/encoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zep::Encoding;
using zep::Options;

// Patterns written out from the published Codabar table.
const char* const kA = "31423231";
const char* const kB = "32323141";
const char* const k1 = "31314231";

Options withFlags(uint32_t flags) { return Options(flags); }

TEST(Encoder, PatternsInMessageOrder) {
  Encoding e;
  ASSERT_EQ(zep::encodeMessage("A1B", {}, e), CBE_OK);
  EXPECT_EQ(e.elementString(), std::string(kA) + k1 + kB);
  EXPECT_EQ(e.interpretation(), "A1B");
  EXPECT_EQ(e.quietZone, 0);
}

TEST(Encoder, UpperCasesMessageAndText) {
  Encoding lower, upper;
  ASSERT_EQ(zep::encodeMessage("a1b", {}, lower), CBE_OK);
  ASSERT_EQ(zep::encodeMessage("A1B", {}, upper), CBE_OK);
  EXPECT_EQ(lower.elementString(), upper.elementString());
  EXPECT_EQ(lower.interpretation(), "A1B");
}

TEST(Encoder, EveryCharacterHasOneWideBarOrThreeAndSevenElements) {
  // Digits, - and $: one wide bar and one wide space; : / . +: three wide
  // bars, no wide space; A-D: one wide bar, two wide spaces.
  const std::string characters = "0123456789-$:/.+ABCD";
  for (char c : characters) {
    SCOPED_TRACE(std::string(1, c));
    const std::string pattern = zep::codabarPattern(c);
    ASSERT_EQ(pattern.size(), 8u);
    int wideBars = 0, wideSpaces = 0;
    for (size_t i = 0; i < 7; ++i) {
      const bool bar = i % 2 == 0;
      EXPECT_EQ(pattern[i] == '3' || pattern[i] == '4', bar) << "bars and spaces alternate";
      wideBars += pattern[i] == '4';
      wideSpaces += pattern[i] == '2';
    }
    EXPECT_EQ(pattern[7], '1') << "inter-character gap";
    const bool special = std::string(":/.+").find(c) != std::string::npos;
    const bool startStop = c >= 'A' && c <= 'D';
    EXPECT_EQ(wideBars, special ? 3 : 1);
    EXPECT_EQ(wideSpaces, special ? 0 : (startStop ? 2 : 1));
  }
  EXPECT_EQ(zep::codabarPattern('E'), nullptr);
  EXPECT_EQ(zep::codabarPattern('a'), nullptr);
}

TEST(Encoder, CharacterRules) {
  const struct {
    std::string message;
    int expected;
    const char* why;
  } cases[] = {
      {"A", CBE_OK, "one start/stop character is its own start and stop"},
      {"AB", CBE_OK, "start and stop with nothing between"},
      {"D0123456789-$:/.+C", CBE_OK, "every data character"},
      {"1A", CBE_BADMESSAGE, "first character not a start character"},
      {"A1", CBE_BADMESSAGE, "last character not a stop character"},
      {"A1C1B", CBE_BADMESSAGE, "start/stop character inside"},
      {"A1E1B", CBE_BADMESSAGE, "not a Codabar character"},
      {"A1 1B", CBE_BADMESSAGE, "space"},
      {std::string("A1\0"
                   "1B",
                   5),
       CBE_BADMESSAGE, "NUL inside the length"},
      {"a1e1b", CBE_BADMESSAGE, "upper-casing does not make e valid"},
      {"1", CBE_BADMESSAGE, "one data character"},
      {"\xC1"
       "1B",
       CBE_BADMESSAGE, "high byte is not upper-cased into a letter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Encoding e;
    EXPECT_EQ(zep::encodeMessage(c.message, {}, e), c.expected);
  }
}

TEST(Encoder, CheckCharacter) {
  const struct {
    std::string message;
    uint32_t flags;
    std::string encoded;  // the message as the symbol carries it
    std::string text;
    const char* why;
  } cases[] = {
      {"A37859B", CBF_CHECKCHAR, "A37859+B", "A37859B", "sum 65 gives +"},
      {"A37859B", CBF_CHECKCHAR | CBF_SHOWCHECK, "A37859+B", "A37859+B", "shown"},
      {"a37859b", CBF_CHECKCHAR | CBF_SHOWCHECK, "A37859+B", "A37859+B", "after upper-casing"},
      {"A+B", CBF_CHECKCHAR, "A+0B", "A+B", "sum 48, a multiple of 16, gives 0"},
      {"D12345678901234567890D", CBF_CHECKCHAR, "D123456789012345678900D", "D12345678901234567890D",
       "sum 128"},
      {"A37859B", CBF_SHOWCHECK, "A37859B", "A37859B", "show without check does nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Encoding e, expected;
    ASSERT_EQ(zep::encodeMessage(c.message, withFlags(c.flags), e), CBE_OK);
    ASSERT_EQ(zep::encodeMessage(c.encoded, {}, expected), CBE_OK);
    EXPECT_EQ(e.elementString(), expected.elementString());
    EXPECT_EQ(e.interpretation(), c.text);
  }
}

TEST(Encoder, CheckCharacterValues) {
  // Each value v from 0 to 15 names its own check character.
  const std::string byValue = "0123456789-$:/.+";
  for (int v = 0; v < 16; ++v) {
    SCOPED_TRACE(v);
    // A (16) + B (17) = 33; add digits so that the sum is 16k + (16 - v).
    std::string message = "A";
    int need = (64 - 33 - v) % 16;
    while (need > 0) {
      const int digit = need > 9 ? 9 : need;
      message += static_cast<char>('0' + digit);
      need -= digit;
    }
    message += "B";
    EXPECT_EQ(zep::checkCharacter(message), byValue[static_cast<size_t>(v)]) << message;
  }
}

TEST(Encoder, CheckCharacterMakesOneCharacterMessageFail) {
  Encoding e;
  EXPECT_EQ(zep::encodeMessage("A", withFlags(CBF_CHECKCHAR), e), CBE_BADMESSAGE);
}

TEST(Encoder, LongestMessageWithCheckCharacter) {
  const std::string message = "A" + std::string(98, '5') + "B";
  Encoding e;
  ASSERT_EQ(zep::encodeMessage(message, withFlags(CBF_CHECKCHAR | CBF_QUIETZONE | CBF_BEARER), e),
            CBE_OK);
  EXPECT_EQ(e.elementCount, 101u * 8 + 24);
}

TEST(Encoder, QuietZones) {
  const struct {
    uint32_t flags;
    int16_t q;
  } cases[] = {{0, 0}, {CBF_QUIETZONE, 10}, {CBF_QUIETZONE | CBF_BEARER, 12}, {CBF_BEARER, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    Encoding e;
    ASSERT_EQ(zep::encodeMessage("A1B", withFlags(c.flags), e), CBE_OK);
    EXPECT_EQ(e.quietZone, c.q);
    const std::string zone(static_cast<size_t>(c.q), '1');
    EXPECT_EQ(e.elementString(), zone + kA + k1 + kB + zone);
  }
}

}  // namespace
