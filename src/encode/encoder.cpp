#include "encode/encoder.h"

#include <cstring>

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

bool isStartStop(char c) { return kStartStop.find(c) != std::string_view::npos; }

char upperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

int characterValue(char c) {
  const size_t position = kValueOrder.find(c);
  return position == std::string_view::npos ? 0 : static_cast<int>(position) + 1;
}

bool isValidAt(char c, size_t index, size_t length) {
  if (kCharacters.find(c) == std::string_view::npos) return false;
  const bool atEnd = index == 0 || index + 1 == length;
  return atEnd == isStartStop(c);
}

void append(Encoding& out, const char* symbols, size_t count) {
  std::memcpy(out.elements.data() + out.elementCount, symbols, count);
  out.elementCount += count;
}

void appendQuietZone(Encoding& out) {
  std::memset(out.elements.data() + out.elementCount, kNarrowSpace,
              static_cast<size_t>(out.quietZone));
  out.elementCount += static_cast<size_t>(out.quietZone);
}

}  // namespace

const char* codabarPattern(char c) {
  for (const Pattern& p : kPatterns)
    if (p.character == c) return p.elements;
  return nullptr;
}

char checkCharacter(std::string_view message) {
  int sum = 0;
  for (char c : message) sum += characterValue(c);
  const int v = (16 - sum % 16) % 16;
  return v == 0 ? '0' : kValueOrder[static_cast<size_t>(v - 1)];
}

int encodeMessage(std::string_view message, const Options& options, Encoding& out) {
  // The upper-cased message, with room for the check character.
  std::array<char, kMaxMessage> symbol{};
  size_t length = message.size();
  for (size_t i = 0; i < length; ++i) symbol[i] = upperCase(message[i]);

  std::memcpy(out.text.data(), symbol.data(), length);
  out.textLength = length;

  if (options.checkChar) {
    const char check = checkCharacter({symbol.data(), length});
    symbol[length] = symbol[length - 1];
    symbol[length - 1] = check;
    ++length;
    if (options.showCheck) {
      std::memcpy(out.text.data(), symbol.data(), length);
      out.textLength = length;
    }
  }

  out.quietZone = options.quietZone ? (options.bearer ? 12 : 10) : 0;
  out.elementCount = 0;
  appendQuietZone(out);
  for (size_t i = 0; i < length; ++i) {
    if (!isValidAt(symbol[i], i, length)) return CBE_BADMESSAGE;
    append(out, codabarPattern(symbol[i]), kPatternLength);
  }
  appendQuietZone(out);
  return CBE_OK;
}

}  // namespace zep
