// A small XML well-formedness check for the SVG tests: nested and matching
// tags, quoted attributes, entity references, comments, CDATA, the prolog.
// It collects each element's name and attributes in document order.
#pragma once

#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace zeptest {

// A recursive descent over one string: check runs document, which takes the prolog, one root
// element and what may trail it, and element calls itself for nested children. The steps share the
// cursor at_, and each leaves it just past what it accepted. The first failure stores its reason
// and false travels straight up to check, which adds the byte offset. An element is listed once
// its start tag has been read, so parents come before their children and a failed check keeps the
// elements read so far.
struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
};

class XmlChecker {
 public:
  explicit XmlChecker(const std::string& text) : s_(text) {}

  // True when the text is one well-formed document.
  bool check(std::vector<XmlElement>* elements, std::string* error) {
    // The list is appended to, not cleared, and at_ is not rewound, so a checker serves one call.
    elements_ = elements;
    const bool ok = document();
    if (!ok) *error = error_ + " at byte " + std::to_string(at_);
    return ok;
  }

 private:
  bool fail(const std::string& why) {
    error_ = why;
    return false;
  }
  bool starts(const char* text) const {
    // At the end of the text the rest is empty and the answer is false, so callers need no bounds
    // check. at_ must never pass s_.size(), or compare would throw.
    return s_.compare(at_, std::string(text).size(), text) == 0;
  }
  bool skipPast(const char* end) {
    const size_t found = s_.find(end, at_);
    // at_ still stands on the opening mark here, so the reported byte is where the unclosed part
    // began.
    if (found == std::string::npos) return fail(std::string("no closing ") + end);
    at_ = found + std::string(end).size();
    return true;
  }
  void spaces() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  bool nameChar(char c) const {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '-' ||
           c == '.';
  }
  bool name(std::string* out) {
    const size_t start = at_;
    while (at_ < s_.size() && nameChar(s_[at_])) ++at_;
    *out = s_.substr(start, at_ - start);
    return !out->empty() || fail("a name expected");
  }
  bool reference() {  // at '&'
    const size_t end = s_.find(';', at_);
    if (end == std::string::npos || end == at_ + 1) return fail("a bad entity reference");
    // This also catches a bare '&' with a ';' further on: in "a & b;" the space fails. Entity
    // names are not looked up.
    for (size_t i = at_ + 1; i < end; ++i)
      if (!nameChar(s_[i]) && s_[i] != '#') return fail("a bad entity reference");
    at_ = end + 1;
    return true;
  }
  bool misc() {  // comments, processing instructions, a doctype
    for (;;) {
      spaces();
      if (starts("<!--")) {
        if (!skipPast("-->")) return false;
      } else if (starts("<?")) {
        if (!skipPast("?>")) return false;
      } else if (starts("<!DOCTYPE")) {
        if (!skipPast(">")) return false;
      } else {
        return true;
      }
    }
  }
  bool document() {
    if (!misc()) return false;
    if (!starts("<")) return fail("no root element");
    if (!element()) return false;
    if (!misc()) return false;
    return at_ == s_.size() || fail("text after the root element");
  }
  bool element() {  // at '<'
    ++at_;
    XmlElement e;
    if (!name(&e.name)) return false;
    for (;;) {
      spaces();
      if (starts("/>")) {
        at_ += 2;
        elements_->push_back(e);
        return true;
      }
      if (starts(">")) {
        ++at_;
        break;
      }
      std::string attribute;
      if (!name(&attribute)) return false;
      spaces();
      if (!starts("=")) return fail("'=' expected after " + attribute);
      ++at_;
      spaces();
      if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\'')) return fail("unquoted value");
      const char quote = s_[at_++];
      // The value ends at the same quote that opened it, so the other kind may stand inside.
      const size_t end = s_.find(quote, at_);
      if (end == std::string::npos) return fail("unterminated value");
      const std::string value = s_.substr(at_, end - at_);
      if (value.find('<') != std::string::npos) return fail("'<' in a value");
      // Tested before the assignment, which would silently replace the first value.
      if (e.attributes.count(attribute) != 0) return fail("attribute twice: " + attribute);
      e.attributes[attribute] = value;
      at_ = end + 1;
    }
    elements_->push_back(e);
    // Content up to the matching end tag.
    for (;;) {
      if (at_ >= s_.size()) return fail("<" + e.name + "> is not closed");
      if (starts("</")) {
        at_ += 2;
        std::string closing;
        if (!name(&closing)) return false;
        spaces();
        // The innermost open element is the one in e: for <a><b></a> the inner call reads "a"
        // against "b" and fails.
        if (closing != e.name) return fail("</" + closing + "> closes <" + e.name + ">");
        if (!starts(">")) return fail("'>' expected");
        ++at_;
        return true;
      }
      if (starts("<!--")) {
        if (!skipPast("-->")) return false;
      } else if (starts("<![CDATA[")) {
        if (!skipPast("]]>")) return false;
      } else if (starts("<?")) {
        if (!skipPast("?>")) return false;
      } else if (starts("<")) {
        // Must come after the longer marks above, which also begin with '<'.
        if (!element()) return false;
      } else if (starts("&")) {
        if (!reference()) return false;
      } else {
        ++at_;
      }
    }
  }

  // A reference, not a copy: the caller's string must outlive the checker.
  const std::string& s_;
  size_t at_ = 0;
  std::string error_;
  std::vector<XmlElement>* elements_ = nullptr;
};

}  // namespace zeptest
