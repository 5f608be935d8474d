#include "encode/encoder.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "zepcbr32_explain.h"

namespace zep {
namespace {

constexpr std::string_view kCharacters = "0123456789ABCD-$:/.+";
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

constexpr bool isStartStop(char c) { return kStartStop.find(c) != std::string_view::npos; }

// For every byte value: its entry in kPatterns, or -1 when it is not one of
// the 20 characters; and whether it is a start/stop character.
struct CharacterClass {
  int8_t pattern = -1;
  bool startStop = false;
};
constexpr std::array<CharacterClass, 256> kClasses = [] {
  std::array<CharacterClass, 256> classes{};
  for (size_t i = 0; i < std::size(kPatterns); ++i) {
    const char c = kPatterns[i].character;
    classes[static_cast<unsigned char>(c)] = {static_cast<int8_t>(i), isStartStop(c)};
  }
  return classes;
}();

const CharacterClass& classOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

constexpr bool coversEveryCharacter() {
  size_t covered = 0;
  for (const CharacterClass& c : kClasses) covered += c.pattern >= 0 ? 1 : 0;
  for (char c : kCharacters)
    if (kClasses[static_cast<unsigned char>(c)].pattern < 0) return false;
  return covered == kCharacters.size();
}
static_assert(coversEveryCharacter(), "one pattern for each of the 20 characters, no other");

int characterValue(char c) {
  const size_t position = kValueOrder.find(c);
  return position == std::string_view::npos ? 0 : static_cast<int>(position) + 1;
}

// The rule the character at index of a symbol of length characters breaks,
// or ZEPX_NONE.
int brokenRule(const CharacterClass& c, size_t index, size_t length) {
  if (c.pattern < 0) return ZEPX_NOTCODABAR;
  const bool atEnd = index == 0 || index + 1 == length;
  if (atEnd == c.startStop) return ZEPX_NONE;
  if (!atEnd) return ZEPX_INNERSTARTSTOP;
  return index == 0 ? ZEPX_NOSTART : ZEPX_NOSTOP;
}

// The fault at index of the symbol: the message with, when checked, its
// check character inserted before the last character.
MessageFault faultAt(std::string_view message, bool checked, size_t index, int rule, char symbol) {
  MessageFault fault;
  fault.rule = rule;
  const size_t last = message.size() - 1;
  if (checked && index == last) {
    fault.position = ZEPX_CHECKCHARACTER;
    fault.character = symbol;
    return fault;
  }
  const size_t at = (checked && index > last) ? last : index;
  fault.position = static_cast<int32_t>(at + 1);
  fault.character = message[at];
  return fault;
}

}  // namespace

const char* codabarPattern(char c) {
  const int8_t pattern = classOf(c).pattern;
  return pattern < 0 ? nullptr : kPatterns[pattern].elements;
}

char checkCharacter(std::string_view message) {
  int sum = 0;
  for (char c : message) sum += characterValue(c);
  const int v = (16 - sum % 16) % 16;
  return v == 0 ? '0' : kValueOrder[static_cast<size_t>(v - 1)];
}

int encodeMessage(std::string_view message, const Options& options, Encoding& out) {
  // The upper-cased message, with room for the check character.
  std::array<char, kMaxMessage> symbol;
  size_t length = message.size();
  for (size_t i = 0; i < length; ++i) symbol[i] = upperCase(message[i]);
  std::memcpy(out.text.data(), symbol.data(), length);
  out.textLength = length;
  if (options.checkChar()) {
    const char check = checkCharacter({symbol.data(), length});
    symbol[length] = symbol[length - 1];
    symbol[length - 1] = check;
    ++length;
    if (options.showCheck()) {
      std::memcpy(out.text.data(), symbol.data(), length);
      out.textLength = length;
    }
  }
  out.quietZone = options.quietZone() ? (options.bearer() ? kBearerQuietZone : kQuietZone) : 0;
  const auto quiet = static_cast<size_t>(out.quietZone);
  // Written through a local pointer: a store of a char may alias any
  // member, so a count kept in out would be reloaded at every character.
  char* at = out.elements.data();
  std::memset(at, kNarrowSpace, quiet);
  at += quiet;
  // The first failing character in order, if any; the two ends and the
  // inner characters each in a loop of their own, so that an inner
  // character costs one test of its class.
  const auto refuse = [&](size_t i) {
    out.elementCount = 0;
    const CharacterClass& c = classOf(symbol[i]);
    out.fault = faultAt(message, options.checkChar(), i, brokenRule(c, i, length), symbol[i]);
    return CBE_BADMESSAGE;
  };
  const auto put = [&](const CharacterClass& c) {
    std::memcpy(at, kPatterns[c.pattern].elements, kPatternLength);
    at += kPatternLength;
  };
  if (length > 0) {
    const CharacterClass& first = classOf(symbol[0]);
    if (brokenRule(first, 0, length) != ZEPX_NONE) return refuse(0);
    put(first);
  }
  for (size_t i = 1; i + 1 < length; ++i) {
    const CharacterClass& c = classOf(symbol[i]);
    if (c.pattern < 0 || c.startStop) return refuse(i);
    put(c);
  }
  if (length > 1) {
    const CharacterClass& last = classOf(symbol[length - 1]);
    if (brokenRule(last, length - 1, length) != ZEPX_NONE) return refuse(length - 1);
    put(last);
  }
  std::memset(at, kNarrowSpace, quiet);
  at += quiet;
  out.elementCount = static_cast<size_t>(at - out.elements.data());
  return CBE_OK;
}

}  // namespace zep
