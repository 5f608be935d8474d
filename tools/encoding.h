// Text from the command line and batch files into the record's bytes.  The
// record takes captions and face names in Windows-1252; the shell hands the
// tool text in the locale's encoding (UTF-8 nearly everywhere).
#pragma once

#include <memory>
#include <string>

namespace codabar {

class TextConverter {
 public:
  // encoding: empty for the locale's; cp1252 (or windows-1252) for bytes
  // that are Windows-1252 already and pass unchanged; else a name iconv
  // knows.  False, with error set, when the encoding is unknown.
  static bool open(const std::string& encoding, std::unique_ptr<TextConverter>* converter,
                   std::string* error);
  ~TextConverter();
  TextConverter(const TextConverter&) = delete;
  TextConverter& operator=(const TextConverter&) = delete;

  // Converts text to Windows-1252.  On failure error names the offending
  // character and its position (from 1, in characters), e.g.
  // "'中' (U+4E2D) at position 3 has no Windows-1252 form".  Several
  // threads may convert at once.
  bool toCp1252(const std::string& text, std::string* out, std::string* error) const;

  // The name of the input encoding, for messages.
  const std::string& name() const { return name_; }

 private:
  TextConverter() = default;
  struct State;
  std::unique_ptr<State> state_;  // null: bytes pass unchanged
  std::string name_;
};

}  // namespace codabar
