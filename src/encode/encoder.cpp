#include "encode/encoder.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "zepcbr32_explain.h"

namespace zep {
namespace {

constexpr std::string_view kStartStop = "ABCD";
// The value of a character is its position here counting from 1; "0" is 0.
constexpr std::string_view kValueOrder = "123456789-$:/.+ABCD";

struct Pattern {
  char character;
  const char* elements;
};

// Codabar characters: bar, space, bar, space, bar, space, bar, then the
// narrow inter-character gap.
constexpr Pattern kPatterns[] = {
    {'0', "31313241"}, {'1', "31314231"}, {'2', "31323141"}, {'3', "42313131"}, {'4', "31413231"},
    {'5', "41313231"}, {'6', "32313141"}, {'7', "32314131"}, {'8', "32413131"}, {'9', "41323131"},
    {'-', "31324131"}, {'$', "31423131"}, {':', "41314141"}, {'/', "41413141"}, {'.', "41414131"},
    {'+', "31414141"}, {'A', "31423231"}, {'B', "32323141"}, {'C', "31323241"}, {'D', "31324231"},
};

// A character's tally, added up over the message in one addition per
// character: its wide elements, its value and, for a character that may not
// stand between the ends, one fault.  Each field has room for 101
// characters: at most 3 wide elements, value 19 and one fault each.
constexpr int kValueShift = 10;  // 303 wide elements at most
constexpr int kFaultShift = 21;  // 1919 in values at most
constexpr uint32_t kWideMask = (1u << kValueShift) - 1;
constexpr uint32_t kValueMask = (1u << (kFaultShift - kValueShift)) - 1;
constexpr uint32_t kInnerFault = 1u << kFaultShift;

// What encoding needs of each byte value, in one table per field, so that
// each is read by a scaled index.  A byte that is not a Codabar character
// once upper-cased has no pattern and counts as a fault anywhere.
struct CharacterTable {
  std::array<std::array<char, kPatternLength>, 256> pattern{};
  std::array<uint32_t, 256> tally{};
  std::array<char, 256> upper{};      // as the interpretation shows the byte
  std::array<bool, 256> codabar{};    // one of the 20 characters once upper-cased
  std::array<bool, 256> startStop{};  // A, B, C or D once upper-cased
};

constexpr uint32_t wideElements(const char* elements) {
  uint32_t wide = 0;
  for (size_t i = 0; i < kPatternLength; ++i)
    wide += elements[i] == kWideSpace || elements[i] == kWideBar ? 1 : 0;
  return wide;
}

constexpr uint32_t valueOf(char c) {
  const size_t position = kValueOrder.find(c);
  return position == std::string_view::npos ? 0 : static_cast<uint32_t>(position) + 1;
}

constexpr CharacterTable kTable = [] {
  CharacterTable t{};
  for (size_t byte = 0; byte < 256; ++byte) {
    t.upper[byte] = upperCase(static_cast<char>(byte));
    t.tally[byte] = kInnerFault;
    for (const Pattern& p : kPatterns) {
      if (p.character != t.upper[byte]) continue;
      for (size_t i = 0; i < kPatternLength; ++i) t.pattern[byte][i] = p.elements[i];
      t.codabar[byte] = true;
      t.startStop[byte] = kStartStop.find(p.character) != std::string_view::npos;
      t.tally[byte] = wideElements(p.elements) | valueOf(p.character) << kValueShift |
                      (t.startStop[byte] ? kInnerFault : 0);
    }
  }
  return t;
}();

size_t byteOf(char c) { return static_cast<unsigned char>(c); }

constexpr bool coversEveryCharacter() {
  size_t upper = 0;
  for (size_t byte = 'A'; byte <= 'Z'; ++byte) upper += kTable.codabar[byte] ? 1 : 0;
  size_t all = 0;
  for (bool codabar : kTable.codabar) all += codabar ? 1 : 0;
  return upper == 4 && all == std::size(kPatterns) + 4;  // a to d as well
}
static_assert(coversEveryCharacter(), "one pattern for each of the 20 characters, no other");

char checkCharacterOfSum(uint32_t sum) {
  const uint32_t v = (16 - sum % 16) % 16;
  return v == 0 ? '0' : kValueOrder[v - 1];
}

// The rule the character at index of a symbol of length characters breaks,
// or ZEPX_NONE.
int brokenRule(char c, size_t index, size_t length) {
  if (!kTable.codabar[byteOf(c)]) return ZEPX_NOTCODABAR;
  const bool atEnd = index == 0 || index + 1 == length;
  if (atEnd == kTable.startStop[byteOf(c)]) return ZEPX_NONE;
  if (!atEnd) return ZEPX_INNERSTARTSTOP;
  return index == 0 ? ZEPX_NOSTART : ZEPX_NOSTOP;
}

// The first character of the symbol that breaks a rule: the message with,
// when checked, its check character inserted before the last character.
// Runs only for a message that is refused.
MessageFault firstFault(std::string_view message, bool checked) {
  std::array<char, kMaxMessage> symbol;
  size_t length = message.size();
  std::memcpy(symbol.data(), message.data(), length);
  if (checked) {
    symbol[length] = symbol[length - 1];
    symbol[length - 1] = checkCharacter(message);
    ++length;
  }
  MessageFault fault;
  for (size_t i = 0; i < length; ++i) {
    fault.rule = brokenRule(symbol[i], i, length);
    if (fault.rule == ZEPX_NONE) continue;
    const size_t last = message.size() - 1;
    if (checked && i == last) {
      fault.position = ZEPX_CHECKCHARACTER;
      fault.character = symbol[i];
    } else {
      const size_t at = (checked && i > last) ? last : i;
      fault.position = static_cast<int32_t>(at + 1);
      fault.character = message[at];
    }
    break;
  }
  return fault;
}

// A message without a start character, or one whose stop character would
// come after the last position a symbol holds.
MessageFault lengthFault(std::string_view message) {
  if (message.empty()) return {ZEPX_NOSTART, 1, 0};
  return {ZEPX_NOSTOP, kMessageLength.max + 1, message[kMessageLength.max]};
}

int refuse(Encoding& out, MessageFault fault) {
  out.elementCount = 0;
  out.wideCount = 0;
  out.textLength = 0;
  out.quietZone = 0;
  out.fault = fault;
  return CBE_BADMESSAGE;
}

// Sixteen narrow spaces, room for either quiet zone.
void putQuietZone(char* at) {
  constexpr char kSpaces[16] = {'1', '1', '1', '1', '1', '1', '1', '1',
                                '1', '1', '1', '1', '1', '1', '1', '1'};
  static_assert(sizeof kSpaces >= kBearerQuietZone, "room for the wider zone");
  std::memcpy(at, kSpaces, sizeof kSpaces);
}

}  // namespace

const char* codabarPattern(char c) {
  for (const Pattern& p : kPatterns)
    if (p.character == c) return p.elements;
  return nullptr;
}

char checkCharacter(std::string_view message) {
  uint32_t sum = 0;
  for (char c : message) sum += kTable.tally[byteOf(c)] >> kValueShift & kValueMask;
  return checkCharacterOfSum(sum);
}

int encodeMessage(std::string_view message, const Options& options, Encoding& out) {
  const size_t length = message.size();
  // No character, or more than a symbol holds (length - 1 wraps for none).
  if (length - 1 >= static_cast<size_t>(kMessageLength.max))
    return refuse(out, lengthFault(message));
  const bool checked = options.checkChar();
  if (checked && length == 1) return refuse(out, firstFault(message, checked));

  out.quietZone = options.quietZone() ? (options.bearer() ? kBearerQuietZone : kQuietZone) : 0;
  const auto quiet = static_cast<size_t>(out.quietZone);
  char* const elements = out.elements.data();
  char* const text = out.text.data();
  putQuietZone(elements);

  // One pass: each character's pattern and upper case are stored and its
  // tally added.  The two ends are start/stop characters; between them a
  // fault is only counted, and found again once the pass is over.
  const size_t first = byteOf(message[0]), last = byteOf(message[length - 1]);
  if (!kTable.startStop[first] || !kTable.startStop[last])
    return refuse(out, firstFault(message, checked));
  char* at = elements + quiet;
  // The ends' tallies count no fault: the stop character's here, the start
  // character's in the loop.
  uint32_t tally = kTable.tally[last] - kInnerFault;
  if (length > 1) tally -= kInnerFault;
#pragma GCC unroll 8  // eight characters a step: one count and test for eight
  for (size_t i = 0; i + 1 < length; ++i) {
    const size_t c = byteOf(message[i]);
    std::memcpy(at + kPatternLength * i, kTable.pattern[c].data(), kPatternLength);
    text[i] = kTable.upper[c];
    tally += kTable.tally[c];
  }
  if (tally >= kInnerFault) return refuse(out, firstFault(message, checked));

  // The check character goes before the stop character, and into the text
  // only when it is shown.
  size_t count = length;
  out.textLength = length;
  if (checked) {
    const size_t check = byteOf(checkCharacterOfSum(tally >> kValueShift & kValueMask));
    std::memcpy(at + kPatternLength * (length - 1), kTable.pattern[check].data(), kPatternLength);
    tally += kTable.tally[check];
    ++count;
    if (options.showCheck()) {
      text[length - 1] = kTable.upper[check];
      out.textLength = count;
    }
  }
  std::memcpy(at + kPatternLength * (count - 1), kTable.pattern[last].data(), kPatternLength);
  text[out.textLength - 1] = kTable.upper[last];
  at += kPatternLength * count;
  putQuietZone(at);
  out.elementCount = static_cast<size_t>(at - elements) + quiet;
  out.wideCount = tally & kWideMask;
  return CBE_OK;
}

}  // namespace zep
