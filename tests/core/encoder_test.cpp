/*
 * Encodes messages and compares the resulting element strings, counts, texts and fault reports
 * with expectations built separately in the tests. An element string has eight digits per
 * character: 3 and 4 are narrow and wide bars, 1 and 2 narrow and wide spaces, and the eighth is
 * the narrow gap. Expected strings come from a wide/narrow table through elementsOf, or from a few
 * patterns written out, so an error in the encoder's own symbols shows up as a difference. Each
 * case uses a fresh Encoding, so no result carries over from one message to the next. The tables
 * run case by case under SCOPED_TRACE, which names the failing row.
 */
#include "encode/encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "zepcbr32_explain.h"

namespace {

using zep::Encoding;
using zep::Options;

// Patterns written out from the published Codabar table.
const char* const kA = "31423231";
// B is 0101001 in the wide/narrow table: bars 3, 3, 3, 4 interleaved with spaces 2, 2, 1, then the
// gap 1.
const char* const kB = "32323141";
const char* const k1 = "31314231";

Options withFlags(uint32_t flags) { return Options(flags); }

// The Codabar characters as their seven elements read wide (1) or narrow
// (0), bar first: the symbology's usual form of the table, written out
// apart from the encoder's own symbols.
struct WideNarrow {
  // Upper case only: a caller folds a letter with upperOf before looking it up.
  char character;
  const char* wide;
};
// Rows are found by character, so their order does not matter. The sixteen data characters come
// first, then the four start/stop characters.
constexpr WideNarrow kWideNarrow[] = {
    {'0', "0000011"}, {'1', "0000110"}, {'2', "0001001"}, {'3', "1100000"}, {'4', "0010010"},
    {'5', "1000010"}, {'6', "0100001"}, {'7', "0100100"}, {'8', "0110000"}, {'9', "1001000"},
    {'-', "0001100"}, {'$', "0011000"}, {':', "1000101"}, {'/', "1010001"}, {'.', "1010100"},
    {'+', "0010101"}, {'A', "0011010"}, {'B', "0101001"}, {'C', "0001011"}, {'D', "0001110"},
};

// The element string of one character from its wide/narrow form, with the
// narrow gap after it; empty when c is not a Codabar character.
std::string elementsOf(char c) {
  // For A, 0011010 becomes 3 1 4 2 3 2 3 and then the gap 1, which is kA. The empty result for an
  // unknown character also serves as the membership test in EveryByteAtTheEnds.
  for (const WideNarrow& row : kWideNarrow) {
    if (row.character != c) continue;
    std::string out;
    for (int k = 0; k < 7; ++k) {
      // Even positions are bars and odd ones spaces, because a character both begins and ends with
      // a bar.
      const bool wide = row.wide[k] == '1', bar = k % 2 == 0;
      out += bar ? (wide ? '4' : '3') : (wide ? '2' : '1');
    }
    return out + '1';
  }
  return "";
}

// Counts wide spaces (2) and wide bars (4) alike, to match wideCount, which does not tell them
// apart. The pattern for A, 31423231, gives 3.
size_t wideIn(const std::string& elements) {
  size_t wide = 0;
  for (char c : elements) wide += c == '2' || c == '4';
  return wide;
}

// Folds ASCII a to z only and ignores the locale, so a byte such as 0xE1 stays as it is and must
// be refused as no Codabar character.
char upperOf(int byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : static_cast<char>(byte);
}

TEST(Encoder, PatternsInMessageOrder) {
  Encoding e;
  ASSERT_EQ(zep::encodeMessage("A1B", {}, e), CBE_OK);
  // The characters follow each other with nothing in between, since each pattern already ends in
  // its own gap.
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
    // Only the first seven elements are classified. The eighth is the gap, checked on its own
    // below; counting it here would break the alternation check.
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
  // The lookup knows upper case only, so 'a' has no pattern here even though encodeMessage accepts
  // it after folding.
  EXPECT_EQ(zep::codabarPattern('E'), nullptr);
  EXPECT_EQ(zep::codabarPattern('a'), nullptr);
}

// Every byte value between a start and a stop character: a data character
// (either case) gives its pattern, A to D break the inner rule, every other
// byte is no Codabar character.
TEST(Encoder, EveryByteBetweenTheEnds) {
  // The start/stop letters are left out on purpose: between the ends they must fail with a rule of
  // their own.
  const std::string data = "0123456789-$:/.+";
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const char c = static_cast<char>(byte);
    const char upper = upperOf(byte);
    Encoding e;
    // Appending c as a char keeps byte 0 inside the string's length, so NUL is tested like the
    // other values.
    const int code = zep::encodeMessage(std::string("A") + c + "B", {}, e);
    if (data.find(upper) != std::string::npos) {
      ASSERT_EQ(code, CBE_OK);
      const std::string expected = elementsOf('A') + elementsOf(upper) + elementsOf('B');
      EXPECT_EQ(e.elementString(), expected);
      EXPECT_EQ(e.wideCount, wideIn(expected));
      EXPECT_EQ(e.interpretation(), std::string("A") + upper + "B");
      continue;
    }
    ASSERT_EQ(code, CBE_BADMESSAGE);
    // 'b' folds to B and so breaks the inner rule, while 'e' folds to E, which is no Codabar
    // character at all.
    const bool startStop = upper >= 'A' && upper <= 'D';
    EXPECT_EQ(e.fault.rule, startStop ? ZEPX_INNERSTARTSTOP : ZEPX_NOTCODABAR);
    // Positions count from 1, so the byte after the leading A is at 2. The reported character is
    // the byte as passed, not its upper-case form.
    EXPECT_EQ(e.fault.position, 2);
    EXPECT_EQ(e.fault.character, c);
  }
}

// Every byte value as the start and as the stop character: only A to D, in
// either case.
TEST(Encoder, EveryByteAtTheEnds) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const char c = static_cast<char>(byte);
    const char upper = upperOf(byte);
    const bool startStop = upper >= 'A' && upper <= 'D';
    // Separates a Codabar character in the wrong place from a byte that is none: '5' as the first
    // character gives ZEPX_NOSTART, 'x' gives ZEPX_NOTCODABAR.
    const bool codabar = !elementsOf(upper).empty();
    Encoding start, stop;
    const int startCode = zep::encodeMessage(std::string(1, c) + "1B", {}, start);
    const int stopCode = zep::encodeMessage(std::string("A1") + c, {}, stop);
    if (startStop) {
      ASSERT_EQ(startCode, CBE_OK);
      ASSERT_EQ(stopCode, CBE_OK);
      // The start case is the character, then 1, then B; the stop case is A, then 1, then the
      // character.
      const std::string body = elementsOf(upper) + elementsOf('1');
      EXPECT_EQ(start.elementString(), body + elementsOf('B'));
      EXPECT_EQ(stop.elementString(), elementsOf('A') + elementsOf('1') + elementsOf(upper));
      EXPECT_EQ(start.wideCount, wideIn(std::string(start.elementString())));
      EXPECT_EQ(stop.interpretation(), std::string("A1") + upper);
      continue;
    }
    ASSERT_EQ(startCode, CBE_BADMESSAGE);
    ASSERT_EQ(stopCode, CBE_BADMESSAGE);
    EXPECT_EQ(start.fault.rule, codabar ? ZEPX_NOSTART : ZEPX_NOTCODABAR);
    EXPECT_EQ(start.fault.position, 1);
    EXPECT_EQ(stop.fault.rule, codabar ? ZEPX_NOSTOP : ZEPX_NOTCODABAR);
    EXPECT_EQ(stop.fault.position, 3);
    EXPECT_EQ(stop.fault.character, c);
  }
}

// The element and wide counts the layout measures with agree with the
// element string itself, check character and quiet zones included.
TEST(Encoder, CountsMatchTheElementString) {
  const struct {
    std::string message;
    uint32_t flags;
    // Counts the check character too: A37859B has seven characters and its symbol eight.
    size_t characters;  // in the symbol
    size_t q;
    const char* why;
  } cases[] = {
      {"A", 0, 1, 0, "one character is its own start and stop"},
      {"AB", 0, 2, 0, "no inner character"},
      {"A37859B", CBF_CHECKCHAR, 8, 0, "check character"},
      {"d:/.+c", CBF_QUIETZONE, 6, 10, "three wide bars each, quiet zones"},
      {"A" + std::string(98, '7') + "B", CBF_CHECKCHAR | CBF_QUIETZONE | CBF_BEARER, 101, 12,
       "longest, bearer quiet zones"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Encoding e;
    ASSERT_EQ(zep::encodeMessage(c.message, withFlags(c.flags), e), CBE_OK);
    const std::string elements(e.elementString());
    // Eight elements per character plus a zone of q at each end: d:/.+c gives 8 x 6 + 2 x 10 = 68.
    EXPECT_EQ(e.elementCount, 8 * c.characters + 2 * c.q);
    EXPECT_EQ(e.wideCount, wideIn(elements));
    // Each quiet zone is a run of q narrow spaces. With q 0 both comparisons are of empty strings
    // and hold trivially.
    EXPECT_EQ(elements.substr(0, c.q), std::string(c.q, '1'));
    EXPECT_EQ(elements.substr(elements.size() - c.q), std::string(c.q, '1'));
  }
}

// With several faults the first in symbol order is the one reported.
TEST(Encoder, FirstFaultInOrder) {
  const struct {
    std::string message;
    uint32_t flags;
    int rule;
    // The position refers to the message as passed, not to the symbol: in A12 the check character
    // goes in before the 2, yet the 2 is still reported at 3. A fault in the check character
    // itself has no place in the message and gives ZEPX_CHECKCHARACTER instead.
    int32_t position;
    char character;
    const char* why;
  } cases[] = {
      {"1xC", 0, ZEPX_NOSTART, 1, '1', "the start before an inner fault"},
      {"Ax1C1", 0, ZEPX_NOTCODABAR, 2, 'x', "the first inner fault"},
      {"A1c1", 0, ZEPX_INNERSTARTSTOP, 3, 'c', "an inner fault before the stop"},
      {"A12", CBF_CHECKCHAR, ZEPX_NOSTOP, 3, '2', "the stop after the check character"},
      {"A", CBF_CHECKCHAR, ZEPX_NOSTART, ZEPX_CHECKCHARACTER, '0', "the check character first"},
      {"", 0, ZEPX_NOSTART, 1, 0, "no character at all"},
      {"A" + std::string(99, '1') + "B", 0, ZEPX_NOSTOP, 101, 'B', "more than a symbol holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Encoding e;
    ASSERT_EQ(zep::encodeMessage(c.message, withFlags(c.flags), e), CBE_BADMESSAGE);
    EXPECT_EQ(e.fault.rule, c.rule);
    EXPECT_EQ(e.fault.position, c.position);
    EXPECT_EQ(e.fault.character, c.character);
  }
}

TEST(Encoder, CharacterRules) {
  const struct {
    // Two literals are split on purpose: \0 followed by 1 would read as one octal escape, and \xC1
    // followed by 1B as one longer hex escape. The NUL row also passes its length of 5, since the
    // string would otherwise end at the NUL. 0xC1 is 'A' with the high bit set.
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
    // The check character brings the sum of all values up to a multiple of 16, with A to D
    // counting 16 to 19. A37859B sums to 16 + 32 + 17 = 65, so 15 is missing, which is +. It
    // stands just before the stop character.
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
    // The expected symbol comes from encoding the message with its check character typed in and no
    // flags, so both calls must give the same elements.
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
    // Starting from 64 keeps the left side of % positive for each v. For v 5 it gives 26 % 16 =
    // 10, added as digits 9 and 1: the sum is 43, and 5 more makes 48. For v 15 it gives 0, and
    // the message is just AB.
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
  // A alone counts 16, so its check character is 0. That goes in before the last character, which
  // is also the first, and the symbol would then open with 0 instead of a start character.
  EXPECT_EQ(zep::encodeMessage("A", withFlags(CBF_CHECKCHAR), e), CBE_BADMESSAGE);
}

TEST(Encoder, LongestMessageWithCheckCharacter) {
  const std::string message = "A" + std::string(98, '5') + "B";
  Encoding e;
  ASSERT_EQ(zep::encodeMessage(message, withFlags(CBF_CHECKCHAR | CBF_QUIETZONE | CBF_BEARER), e),
            CBE_OK);
  // The 100 message characters and the check character make 808 elements, and two bearer quiet
  // zones of 12 bring them to 832.
  EXPECT_EQ(e.elementCount, 101u * 8 + 24);
}

TEST(Encoder, QuietZones) {
  const struct {
    uint32_t flags;
    // The bearer flag only widens a quiet zone that was asked for, from 10 to 12; on its own it
    // adds none.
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
