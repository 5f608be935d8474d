// The conversion runs through iconv in two steps: the input encoding to
// UTF-32, which finds malformed input and counts characters, then UTF-32 to
// Windows-1252, which finds the characters that code page lacks.  The
// Windows build converts with the system's own tables from its ANSI code
// page, in which the command line arrives (unchanged where that is 1252).
#include "encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>

#include <mutex>
#endif

namespace codabar {
namespace {

// An encoding's name in lower case without - and _, as names are compared.
std::string folded(const std::string& name) {
  std::string n;
  for (char c : name)
    if (c != '-' && c != '_') n += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return n;
}

bool isCp1252(const std::string& name) {
  const std::string n = folded(name);
  return n == "cp1252" || n == "windows1252";
}

}  // namespace

#ifdef _WIN32

// The code page the text comes in; Windows converts with its own tables.
struct TextConverter::State {
  UINT codePage = CP_ACP;
};

bool TextConverter::open(const std::string& encoding, std::unique_ptr<TextConverter>* converter,
                         std::string* error) {
  std::unique_ptr<TextConverter> made(new TextConverter());
  made->name_ = encoding.empty() ? "the system's code page" : encoding;
  const std::string n = folded(encoding);
  const bool ansi1252 = encoding.empty() && GetACP() == 1252;
  if (!isCp1252(encoding) && !ansi1252) {
    made->state_ = std::make_unique<State>();
    if (n == "utf8") {
      made->state_->codePage = CP_UTF8;
    } else if (!encoding.empty()) {
      *error = "--input-encoding: this build takes only utf-8 and cp1252";
      return false;
    }
  }
  *converter = std::move(made);
  return true;
}

TextConverter::~TextConverter() = default;

bool TextConverter::toCp1252(const std::string& text, std::string* out, std::string* error) const {
  if (!state_ || text.empty()) {
    *out = text;
    return true;
  }
  const int size = static_cast<int>(text.size());
  std::vector<wchar_t> wide(text.size());
  const int count = MultiByteToWideChar(state_->codePage, MB_ERR_INVALID_CHARS, text.data(), size,
                                        wide.data(), size);
  if (count <= 0) {
    *error = "the text is not " + name_ +
             " text (--input-encoding names the encoding of the input; cp1252 passes bytes as "
             "they are)";
    return false;
  }
  out->assign(static_cast<size_t>(count) * 2, '\0');
  for (int i = 0; i < count; ++i) {
    BOOL lost = FALSE;
    char byte[2];
    if (WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, &wide[static_cast<size_t>(i)], 1, byte, 2,
                            nullptr, &lost) != 1 ||
        lost) {
      char unicode[16];
      std::snprintf(unicode, sizeof unicode, "U+%04X",
                    static_cast<unsigned>(wide[static_cast<size_t>(i)]));
      *error = std::string("(") + unicode + ") at position " + std::to_string(i + 1) +
               " has no Windows-1252 form, the character set of the record";
      return false;
    }
    (*out)[static_cast<size_t>(i)] = byte[0];
  }
  out->resize(static_cast<size_t>(count));
  return true;
}

#else

struct TextConverter::State {
  bool utf8 = false;  // ASCII text then passes unchanged, without iconv
  std::mutex mutex;   // iconv's descriptors keep state: one conversion at a time
  iconv_t toUtf32 = reinterpret_cast<iconv_t>(-1);
  iconv_t toCp1252 = reinterpret_cast<iconv_t>(-1);
  iconv_t back = reinterpret_cast<iconv_t>(-1);  // UTF-32 to the input encoding, for messages
  ~State() {
    for (iconv_t cd : {toUtf32, toCp1252, back})
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

bool TextConverter::open(const std::string& encoding, std::unique_ptr<TextConverter>* converter,
                         std::string* error) {
  std::unique_ptr<TextConverter> made(new TextConverter());
  std::string name = encoding;
  if (name.empty()) {
    // The locale's encoding; the C locale's ASCII is read as UTF-8, which
    // it is a subset of, since that is what terminals and files hold.
    name = nl_langinfo(CODESET);
    if (name == "ANSI_X3.4-1968" || name == "ASCII" || name.empty()) name = "UTF-8";
  }
  made->name_ = name;
  if (!isCp1252(name)) {
    made->state_ = std::make_unique<State>();
    State& s = *made->state_;
    s.utf8 = folded(name) == "utf8";
    s.toUtf32 = iconv_open("UTF-32LE", name.c_str());
    s.toCp1252 = iconv_open("WINDOWS-1252", "UTF-32LE");
    s.back = iconv_open(name.c_str(), "UTF-32LE");
    if (s.toUtf32 == reinterpret_cast<iconv_t>(-1) || s.toCp1252 == reinterpret_cast<iconv_t>(-1) ||
        s.back == reinterpret_cast<iconv_t>(-1)) {
      *error = "--input-encoding: '" + name + "' is not an encoding this system converts";
      return false;
    }
  }
  *converter = std::move(made);
  return true;
}

TextConverter::~TextConverter() = default;

bool TextConverter::toCp1252(const std::string& text, std::string* out, std::string* error) const {
  if (!state_) {
    *out = text;
    return true;
  }
  State& s = *state_;
  // ASCII is itself in UTF-8 and in Windows-1252; a batch's messages nearly
  // always are.
  if (s.utf8 && std::all_of(text.begin(), text.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    *out = text;
    return true;
  }
  const std::lock_guard<std::mutex> lock(s.mutex);
  // To UTF-32: four bytes a character at most per input byte.
  std::vector<uint32_t> wide(text.size() + 1);
  {
    iconv(s.toUtf32, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* to = reinterpret_cast<char*>(wide.data());
    size_t toLeft = wide.size() * 4;
    if (iconv(s.toUtf32, &in, &inLeft, &to, &toLeft) == static_cast<size_t>(-1)) {
      const size_t done = (wide.size() * 4 - toLeft) / 4;
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(*in));
      *error = std::string("byte ") + byte + " at position " + std::to_string(done + 1) +
               (errno == EINVAL ? " ends the text in the middle of a character"
                                : " is not " + name_ + " text") +
               " (--input-encoding names the encoding of the input; cp1252 passes bytes as "
               "they are)";
      return false;
    }
    wide.resize((wide.size() * 4 - toLeft) / 4);
  }
  // To Windows-1252, one byte a character.
  out->assign(wide.size(), '\0');
  iconv(s.toCp1252, nullptr, nullptr, nullptr, nullptr);
  char* in = reinterpret_cast<char*>(wide.data());
  size_t inLeft = wide.size() * 4;
  char* to = &(*out)[0];
  size_t toLeft = out->size();
  if (iconv(s.toCp1252, &in, &inLeft, &to, &toLeft) == static_cast<size_t>(-1)) {
    const size_t at = wide.size() - inLeft / 4;
    const uint32_t code = wide[at];
    // The character as the input encoding writes it, so the user sees it.
    char shown[16] = {};
    iconv(s.back, nullptr, nullptr, nullptr, nullptr);
    char* one = reinterpret_cast<char*>(&wide[at]);
    size_t oneLeft = 4;
    char* shownAt = shown;
    size_t shownLeft = sizeof shown - 1;
    const bool printable = code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0);
    std::string glyph;
    if (printable && iconv(s.back, &one, &oneLeft, &shownAt, &shownLeft) != static_cast<size_t>(-1))
      glyph = "'" + std::string(shown, static_cast<size_t>(shownAt - shown)) + "' ";
    char unicode[16];
    std::snprintf(unicode, sizeof unicode, "U+%04X", code);
    *error = glyph + "(" + unicode + ") at position " + std::to_string(at + 1) +
             " has no Windows-1252 form, the character set of the record";
    return false;
  }
  out->resize(out->size() - toLeft);
  return true;
}

#endif

}  // namespace codabar
