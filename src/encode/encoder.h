// The Codabar encoder: message text to element string.
//
// Pure code: no I/O, no global mutable state, no heap allocation; bounded
// time (at most 101 characters).  Safe to call from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "request/limits.h"
#include "request/options.h"

namespace zep {

// Element symbols of the element string.
constexpr char kNarrowSpace = '1';
constexpr char kWideSpace = '2';
constexpr char kNarrowBar = '3';
constexpr char kWideBar = '4';

// The longest message plus a check character.
constexpr size_t kMaxMessage = static_cast<size_t>(kMessageLength.max) + 1;
constexpr size_t kPatternLength = 8;
// Narrow spaces at each end with CBF_QUIETZONE; more with a bearer box.
constexpr int16_t kQuietZone = 10;
constexpr int16_t kBearerQuietZone = 12;
constexpr size_t kMaxElements = kMaxMessage * kPatternLength + 2 * kBearerQuietZone;
// A quiet zone is written as sixteen narrow spaces whatever its width, so
// the element array has room for the spare ones after the last.
constexpr size_t kElementRoom = kMaxElements + 16 - kBearerQuietZone;

// The first character that breaks the Codabar rules, after a refusal.
struct MessageFault {
  int rule = 0;           // ZEPX_NOTCODABAR, ZEPX_NOSTART, ZEPX_NOSTOP or ZEPX_INNERSTARTSTOP
  int32_t position = -1;  // in the message counting from 1; 0 for the check character
  char character = 0;     // as the message gives it, before upper-casing
};

// Only the counted part of each array is ever read, so the arrays are left
// unset until written (a call does not clear a kilobyte it never reads).
// The counts and q are set by encodeMessage whatever it returns (all 0 when
// it refuses), so they are not cleared first either.
struct Encoding {
  std::array<char, kElementRoom> elements;  // "1".."4", quiet zones included
  size_t elementCount;
  size_t wideCount;                    // of the elements, the wide ones ("2" and "4")
  std::array<char, kMaxMessage> text;  // the interpretation text
  size_t textLength;
  int16_t quietZone;   // q: 0, 10 or 12 narrow spaces at each end
  MessageFault fault;  // filled when encodeMessage refuses the message

  std::string_view elementString() const { return {elements.data(), elementCount}; }
  std::string_view interpretation() const { return {text.data(), textLength}; }
};

// The eight element symbols of a Codabar character, or nullptr when c is not
// one of the 20 Codabar characters (upper case).  For tests: the
// encoder reads its own table.
const char* codabarPattern(char c);

// The upper case of a letter a to z; every other byte as it is.
constexpr char upperCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The check character that makes the character values of message (once
// upper-cased) add up to a multiple of 16.
char checkCharacter(std::string_view message);

// Encodes the message (1 to 100 bytes, as intake gives it) with the
// options' check character and quiet zones, in one pass over it.  Returns 0,
// or CBE_BADMESSAGE (with out.fault) when a character breaks the Codabar
// rules.
int encodeMessage(std::string_view message, const Options& options, Encoding& out);

}  // namespace zep
