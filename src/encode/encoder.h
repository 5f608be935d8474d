// The Codabar encoder: message text to element string.
//
// Pure code: no I/O, no global mutable state, no heap allocation; bounded
// time (at most 101 characters).  Safe to call from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "request/request.h"

namespace zep {

// Element symbols of the element string.
constexpr char kNarrowSpace = '1';
constexpr char kWideSpace = '2';
constexpr char kNarrowBar = '3';
constexpr char kWideBar = '4';

constexpr size_t kMaxMessage = 101;  // 100 characters plus a check character
constexpr size_t kPatternLength = 8;
constexpr int16_t kMaxQuietZone = 12;
constexpr size_t kMaxElements = kMaxMessage * kPatternLength + 2 * kMaxQuietZone;

struct Encoding {
  std::array<char, kMaxElements> elements{};  // "1".."4", quiet zones included
  size_t elementCount = 0;
  std::array<char, kMaxMessage> text{};  // the interpretation text
  size_t textLength = 0;
  int16_t quietZone = 0;  // q: 0, 10 or 12 narrow spaces at each end

  std::string_view elementString() const { return {elements.data(), elementCount}; }
  std::string_view interpretation() const { return {text.data(), textLength}; }
};

// The eight element symbols of a Codabar character, or nullptr when c is not
// one of the 20 Codabar characters (upper case).
const char* codabarPattern(char c);

// The check character that makes the character values of message add up to
// a multiple of 16.
char checkCharacter(std::string_view message);

// Encodes the message with the options' check character and quiet zones.
// Returns 0, or CBE_BADMESSAGE when a character breaks the Codabar rules.
int encodeMessage(std::string_view message, const Options& options, Encoding& out);

}  // namespace zep
