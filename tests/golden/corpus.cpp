/*
 * Produces a fixed, ordered list of barcode requests, each a filled BARCODEPARAMS with a unique
 * numbered name. Chained setters fill a request, the builder copies it and puts its position in
 * front of the slug, and one long function adds the cases group by group. The list is built on the
 * first call to corpus() and shared by later callers. Since the number comes from the position, a
 * case added or removed in the middle renames those after it; new cases at the end leave existing
 * names alone.
 */
#include "corpus.h"

#include <cstdio>
#include <cstring>

namespace zepgolden {
namespace {

// A request with chained setters; starts as the message with every other
// field 0 (so the defaults apply), the face Arial and CBO_HANDLE.
class Req {
 public:
  // The memset must come first: msg() and font() set only their own fields, and the rest has to be
  // 0. Both can be called again later to replace what is set here.
  explicit Req(const std::string& message) {
    std::memset(&p_, 0, sizeof p_);
    msg(message);
    font("Arial");
    p_.lOutput = CBO_HANDLE;
  }
  // Clears the whole field before copying, so a shorter second message leaves no tail of the
  // first. The copy takes m.size() bytes, so m must fit achMsg; NULs inside m are kept and
  // counted.
  Req& msg(const std::string& m) {
    std::memset(p_.achMsg, 0, sizeof p_.achMsg);
    std::memcpy(p_.achMsg, m.data(), m.size());
    p_.lMsgLen = static_cast<int32_t>(m.size());
    return *this;
  }
  // Changes the length alone and leaves the bytes as they are, so the two can disagree on purpose.
  // It has to follow msg(), which sets the length again.
  Req& msgLen(int32_t v) {
    p_.lMsgLen = v;
    return *this;
  }
  Req& caption(const std::string& c) {
    std::memset(p_.achCaption, 0, sizeof p_.achCaption);
    std::memcpy(p_.achCaption, c.data(), c.size());
    p_.lCaptionLen = static_cast<int32_t>(c.size());
    return *this;
  }
  Req& captionLen(int32_t v) {
    p_.lCaptionLen = v;
    return *this;
  }
  // A name of 32 bytes is copied with no NUL after it; a shorter one is followed by the zeros of
  // the memset.
  Req& font(const std::string& f) {  // up to 32 bytes, NULs included
    std::memset(p_.achFont, 0, sizeof p_.achFont);
    std::memcpy(p_.achFont, f.data(), f.size() < 32 ? f.size() : 32);
    return *this;
  }
  Req& narrow(int32_t v) {
    p_.lNarrow = v;
    return *this;
  }
  Req& reduce(int32_t v) {
    p_.lReduce = v;
    return *this;
  }
  Req& height(int32_t v) {
    p_.lHeight = v;
    return *this;
  }
  Req& colours(uint32_t bar, uint32_t back, uint32_t text = 0) {
    p_.crBar = bar;
    p_.crBack = back;
    p_.crText = text;
    return *this;
  }
  Req& ratio(int32_t v) {
    p_.lRatio = v;
    return *this;
  }
  Req& points(int32_t v) {
    p_.lPoints = v;
    return *this;
  }
  Req& orient(int32_t v) {
    p_.lOrient = v;
    return *this;
  }
  // Replaces the whole of lFlags, including the CBF_DEVICESNAP that dpi() sets. A chain that calls
  // flags() after dpi() must therefore pass that bit again, as snap-bearer-box-203 does.
  Req& flags(uint32_t v) {
    p_.lFlags = v;
    return *this;
  }
  // Adds the snap bit to the flags already there, so calling it after flags() keeps both.
  Req& dpi(int32_t x, int32_t y) {
    p_.lFlags |= CBF_DEVICESNAP;
    p_.lDpiX = x;
    p_.lDpiY = y;
    return *this;
  }
  Req& file() {
    p_.lOutput = CBO_FILE;
    return *this;
  }
  const BARCODEPARAMS& params() const { return p_; }

 private:
  BARCODEPARAMS p_;
};

// Used here only as a background. The high-byte-colours case has the background 0x02FFFFFF, equal
// in the low 24 bits but different in the top byte.
constexpr uint32_t kTransparent = 0xFFFFFFFF;

// Gives the same n characters on each run, with no start or stop letter; callers add those. As 7
// and 16 share no factor, any 16 characters in a row hold the whole set once. The indexes begin 3,
// 10, 1, 8, so the text begins "3-18".
std::string digits(size_t n) {
  std::string s;
  const char* set = "0123456789-$:/.+";
  for (size_t i = 0; i < n; ++i) s += set[(i * 7 + 3) % 16];
  return s;
}

// Lower-case digits without prefix or padding, for use in slugs. Negative values are cast by the
// caller, so -1 becomes "ffffffff".
std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(v));
  return buf;
}

class Builder {
 public:
  // Takes the number before the push, so the first case is 000-. The parameters are copied, so r
  // may be a temporary.
  void add(const std::string& slug, const Req& r) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%03d-", static_cast<int>(cases_.size()));
    cases_.push_back({prefix + slug, r.params()});
  }
  // Moves the list out, so it is to be the last call: later additions would no longer be numbered
  // after the earlier ones.
  std::vector<Case> take() { return std::move(cases_); }

 private:
  std::vector<Case> cases_;
};

std::vector<Case> build() {
  Builder b;
  const std::string m = "A1234B";

  // Every bit of lFlags alone, named or not, in every orientation; a
  // caption so that the band bits have something to move.
  const uint32_t bits[] = {0,
                           CBF_NOTEXT,
                           CBF_TEXTABOVE,
                           CBF_CAPTIONBELOW,
                           CBF_QUIETZONE,
                           CBF_BEARER,
                           0x20,
                           0x40,
                           CBF_CHECKCHAR,
                           0x100,
                           CBF_SHOWCHECK,
                           CBF_BOLD,
                           CBF_ITALIC,
                           CBF_UNDERLINE,
                           CBF_STRIKEOUT,
                           CBF_AUTOFONT,
                           CBF_PLACEABLE,
                           0x20000,
                           0x80000000u};
  // 19 values in 4 orientations give cases 000 to 075. CBF_DEVICESNAP is not in the list; the next
  // loop sets it together with a resolution.
  for (uint32_t bit : bits) {
    for (int32_t o = 0; o < 4; ++o) {
      b.add("flag-" + hex(bit) + "-o" + std::to_string(o),
            Req(m).caption("Caption").flags(bit).orient(o));
    }
  }
  for (int32_t o = 0; o < 4; ++o) {
    b.add("flag-8000-300dpi-o" + std::to_string(o),
          Req(m).caption("Caption").dpi(300, 600).orient(o));
  }

  // Combinations of the placement and text bits.
  const struct {
    const char* slug;
    uint32_t flags;
  } combos[] = {
      {"textabove-captionbelow", CBF_TEXTABOVE | CBF_CAPTIONBELOW},
      {"notext-textabove", CBF_NOTEXT | CBF_TEXTABOVE},
      {"check-show", CBF_CHECKCHAR | CBF_SHOWCHECK},
      {"box", CBF_QUIETZONE | CBF_BEARER},
      {"box-textabove", CBF_QUIETZONE | CBF_BEARER | CBF_TEXTABOVE | CBF_CAPTIONBELOW},
      {"all-styles", CBF_BOLD | CBF_ITALIC | CBF_UNDERLINE | CBF_STRIKEOUT},
      {"autofont-bold-italic", CBF_AUTOFONT | CBF_BOLD | CBF_ITALIC},
      {"every-named-bit-but-snap", 0x17E9F},
  };
  for (const auto& c : combos) {
    for (int32_t o = 0; o < 4; ++o) {
      b.add(std::string(c.slug) + "-o" + std::to_string(o),
            Req(m).caption("Caption").flags(c.flags).orient(o));
    }
  }
  b.add("every-bit-snap", Req(m).caption("Cap").flags(0xFFFFFFFFu).dpi(600, 203).orient(3));

  // Orientations through the low two bits only.
  const int32_t turns[] = {4, 5, 6, 7, -1, -3, 0x7FFFFFFD};
  // The low two bits of 4, 5, 6 and 7 are 0, 1, 2 and 3; those of -1 are 3, and those of -3 and
  // 0x7FFFFFFD are both 1.
  for (int32_t o : turns) b.add("orient-" + hex(static_cast<uint32_t>(o)), Req(m).orient(o));

  // Backgrounds and colours.
  const struct {
    const char* slug;
    uint32_t bar, back, text;
  } colours[] = {
      {"default-white", 0, 0, 0},
      {"black-background-kept", 0x000000FF, 0, 0x00FFFFFF},
      {"coloured", 0x00112233, 0x00CCDDEE, 0x00808080},
      {"transparent", 0, kTransparent, 0},
      {"transparent-coloured-bars", 0x0000FF00, kTransparent, 0x00FF0000},
      {"back-equals-bar", 0x00445566, 0x00445566, 0x00445566},
      {"high-byte-colours", 0x01000000, 0x02FFFFFF, 0xFF000000},
  };
  for (const auto& c : colours) {
    for (int32_t o : {0, 1}) {
      b.add(std::string("colour-") + c.slug + "-o" + std::to_string(o),
            Req(m).caption("Colour").colours(c.bar, c.back, c.text).orient(o));
    }
  }

  // Captions: any bytes, NULs and bytes above 0x7F included, odd and even
  // lengths, above and below.
  const std::string nul("A\0B", 3);
  // The t and the spaces are not hex digits, so they end the escapes before them; the string is
  // the six bytes E9, t, E9, space, 80, FF.
  const std::string high("\xE9t\xE9 \x80\xFF", 6);
  const struct {
    const char* slug;
    // A std::string, because a plain char pointer would lose everything from the first NUL on.
    std::string text;
  } captions[] = {
      {"one-byte", "x"},
      {"two-bytes", "xy"},
      {"nul-inside", nul},
      {"nul-only", std::string(1, '\0')},
      {"nuls-at-end", std::string("Cap\0\0", 5)},
      {"high-bytes", high},
      {"hundred", std::string(100, 'W')},
      {"all-byte-values", std::string("\x01\x7F\x80\x9F\xA0\xFE", 6)},
  };
  for (const auto& c : captions) {
    b.add(std::string("caption-") + c.slug, Req(m).caption(c.text));
    b.add(std::string("caption-") + c.slug + "-below-o2",
          Req(m).caption(c.text).flags(CBF_CAPTIONBELOW).orient(2));
  }
  b.add("caption-notext", Req(m).caption("Only the caption").flags(CBF_NOTEXT));
  // caption() stores the nine bytes and their length, then captionLen(0) resets the length alone.
  // The other order would put the 9 back.
  b.add("caption-len-0-bytes-ignored", Req(m).caption("Not shown").captionLen(0));

  // Messages: one character, start and stop only, lower case, every
  // character, 100 characters (near the width limit), the low 16 bits of
  // lMsgLen, check characters.
  b.add("msg-A", Req("A"));
  b.add("msg-D-o1", Req("D").orient(1));
  b.add("msg-AB", Req("AB"));
  b.add("msg-lower", Req("a1234b"));
  b.add("msg-lower-stop", Req("c0d"));
  b.add("msg-every-char", Req("A0123456789-$:/.+B"));
  // 98 characters between the two letters make 100.
  b.add("msg-100-n10", Req("A" + digits(98) + "B").narrow(10));
  b.add("msg-100-n28-o3", Req("C" + digits(98) + "D").narrow(28).orient(3));
  b.add("msg-100-check-n10", Req("A" + digits(98) + "B").narrow(10).flags(CBF_CHECKCHAR));
  b.add("msg-100-check-show-qz",
        Req("A" + digits(98) + "B").narrow(9).flags(CBF_CHECKCHAR | CBF_SHOWCHECK | CBF_QUIETZONE));
  // 65537 is 0x10001, so its low 16 bits are 1, while all six characters stay in the field.
  b.add("msg-len-65537", Req("A1234B").msgLen(65537));
  // The length covers "A1B" only. The E after it is the character that fail-badmessage puts inside
  // its message.
  b.add("msg-bytes-after-len", Req("A1BEEEE").msgLen(3));
  // With Codabar values, 0 to 15 in the order used by digits() and 16 to 19 for A to D, the sum is
  // 16+3+7+8+5+9+17 = 65, one above a multiple of 16.
  b.add("msg-check-sum-65", Req("A37859B").flags(CBF_CHECKCHAR | CBF_SHOWCHECK));
  // By the same values 16+15+17 = 48, already a multiple of 16.
  b.add("msg-check-zero", Req("A+B").flags(CBF_CHECKCHAR | CBF_SHOWCHECK));
  b.add("msg-check-hidden", Req("D12345678901234567890D").flags(CBF_CHECKCHAR));

  // Device snapping at several resolutions, both axes.
  const int32_t dpis[] = {72, 96, 203, 300, 600, 1200};
  // The resolution under test is on x at orientation 0 and on y at orientation 1, with 72 on the
  // other axis.
  for (int32_t d : dpis) {
    b.add("snap-" + std::to_string(d) + "-o0", Req(m).dpi(d, 72));
    b.add("snap-" + std::to_string(d) + "-o1", Req(m).dpi(72, d).orient(1));
  }
  b.add("snap-n10-300-r24", Req(m).narrow(10).ratio(24).dpi(300, 300));
  b.add("snap-n5-635-r24", Req(m).narrow(5).ratio(24).dpi(635, 635));
  b.add("snap-n7-508", Req(m).narrow(7).dpi(508, 508));
  b.add("snap-n3-1016-o2", Req(m).narrow(3).dpi(1016, 1016).orient(2));
  b.add("snap-n498-74", Req("A1B").narrow(498).dpi(74, 74));
  b.add("snap-n500-r30-72-o3", Req("A1B").narrow(500).ratio(30).dpi(300, 72).orient(3));
  b.add("snap-bearer-box-203",
        Req(m).dpi(203, 203).flags(CBF_DEVICESNAP | CBF_QUIETZONE | CBF_BEARER));

  // Bearers with and without quiet zones, thin and thick.
  for (int32_t o = 0; o < 4; ++o) {
    b.add("bearer-bars-n20-o" + std::to_string(o), Req(m).narrow(20).flags(CBF_BEARER).orient(o));
    b.add("bearer-box-n20-o" + std::to_string(o),
          Req(m).narrow(20).flags(CBF_BEARER | CBF_QUIETZONE).orient(o));
  }
  // Four times the narrow width, 4 * 25, equals the height of 100; in the next case 4 * 60 = 240
  // exceeds it.
  b.add("bearer-meet-4n-eq-h", Req(m).narrow(25).height(100).flags(CBF_BEARER));
  b.add("bearer-beyond-band", Req(m).narrow(60).height(100).flags(CBF_BEARER | CBF_QUIETZONE));
  b.add("quietzone-only-o1", Req(m).flags(CBF_QUIETZONE).orient(1));

  // Fonts: faces with and without NUL, long, empty; sizes; automatic size.
  b.add("face-times", Req(m).font("Times New Roman"));
  b.add("face-courier-bold", Req(m).font("Courier New").flags(CBF_BOLD));
  b.add("face-empty", Req(m).font(""));
  b.add("face-32-no-nul", Req(m).font("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef"));
  b.add("face-31-and-nul", Req(m).font("ABCDEFGHIJKLMNOPQRSTUVWXYZabcde"));
  // The count of 16 keeps the NUL and the ten bytes behind it, which would otherwise never reach
  // achFont.
  b.add("face-bytes-after-nul", Req(m).font(std::string("Arial\0Junk after", 16)));
  b.add("face-high-bytes", Req(m).font("Caf\xE9 \xA9"));
  b.add("points-1", Req(m).points(1).caption("c"));
  b.add("points-negative", Req(m).points(-5));
  b.add("points-12-o1", Req(m).points(12).orient(1));
  b.add("points-72", Req(m).points(72));
  // 65546 is 65536 + 10, so the low 16 bits are 10.
  b.add("points-65546", Req(m).points(65546));
  b.add("points-1000-notext", Req(m).points(1000).flags(CBF_NOTEXT));
  b.add("points-900-tall-o3", Req(m).points(900).height(1000).orient(3));
  b.add("autofont-h100", Req(m).height(100).flags(CBF_AUTOFONT));
  b.add("autofont-h20000-o1", Req(m).height(20000).flags(CBF_AUTOFONT).orient(1));
  b.add("autofont-n500", Req("A1B").narrow(500).flags(CBF_AUTOFONT).caption("auto"));

  // Bar width reduction, both ways, with its rounding.
  const struct {
    int32_t narrow, reduce;
  } reductions[] = {{10, 5},   {30, 5}, {10, 25},  {10, -15},        {33, 99},
                    {33, -99}, {1, 99}, {50, -50}, {33, 65536 + 20}, {33, -1}};
  // The slug has narrow in decimal and reduce in hex: 10 with -15 is "reduce-n10-fffffff1", and 33
  // with 65536 + 20 is "reduce-n33-10014".
  for (const auto& r : reductions) {
    b.add("reduce-n" + std::to_string(r.narrow) + "-" + hex(static_cast<uint32_t>(r.reduce)),
          Req(m).narrow(r.narrow).reduce(r.reduce));
  }
  b.add("reduce-box-o2", Req(m).reduce(40).flags(CBF_BEARER | CBF_QUIETZONE).orient(2));

  // Every ratio at narrow widths where the rounding of the wide width shows.
  for (int32_t r = 20; r <= 30; ++r)
    b.add("ratio-" + std::to_string(r) + "-n5", Req(m).narrow(5).ratio(r));
  // No narrow() call here: lNarrow stays 0, and the n33 in the slug stands for the default width.
  for (int32_t r : {20, 23, 25, 29, 30}) {
    b.add("ratio-" + std::to_string(r) + "-n33-o1", Req(m).ratio(r).orient(1));
  }

  // Heights and widths at their limits and defaults.
  b.add("height-100", Req(m).height(100));
  b.add("height-20000", Req(m).height(20000));
  b.add("narrow-1", Req(m).narrow(1));
  b.add("narrow-500", Req("A1B").narrow(500));
  b.add("narrow-65536-default", Req(m).narrow(65536));
  b.add("msg-100-n29-r20", Req("A" + digits(98) + "B").narrow(29).ratio(20));

  // Requests that fail: nothing is recorded, only the code counts.
  b.add("fail-badmessage", Req("A1E1B"));
  // The width of 500 also occurs in narrow-500, but with three characters instead of six.
  b.add("fail-toowide", Req("A1234B").narrow(500));
  b.add("fail-nul-in-message", Req(std::string("A1\0B", 4)));
  b.add("fail-resolution", Req(m).dpi(71, 71));

  // Disk recordings, plain and placeable.
  const struct {
    const char* slug;
    // Held by value: the setters return a reference to a temporary Req, which is gone once the
    // array is initialised.
    Req r;
  } files[] = {
      {"plain", Req(m).file()},
      {"plain-o1-caption", Req(m).file().orient(1).caption("File")},
      {"plain-transparent", Req(m).file().colours(0x00FF0000, kTransparent)},
      {"plain-box-o3", Req(m).file().flags(CBF_BEARER | CBF_QUIETZONE).orient(3)},
      {"plain-100", Req("A" + digits(98) + "B").file().narrow(10)},
      {"plain-one-char", Req("B").file()},
      {"placeable", Req(m).file().flags(CBF_PLACEABLE)},
      {"placeable-o1", Req(m).file().flags(CBF_PLACEABLE).orient(1)},
      {"placeable-o2-caption-nul", Req(m).file().flags(CBF_PLACEABLE).orient(2).caption(nul)},
      {"placeable-5000x1500",
       Req("A1B").file().narrow(125).ratio(30).height(1500).flags(CBF_PLACEABLE | CBF_NOTEXT)},
      {"placeable-square",
       Req("A1B").file().narrow(125).ratio(30).height(5000).flags(CBF_PLACEABLE | CBF_NOTEXT)},
      {"placeable-snap-o3",
       Req(m).file().dpi(600, 300).flags(CBF_PLACEABLE | CBF_DEVICESNAP).orient(3)},
      {"placeable-autofont-styles",
       Req(m).file().flags(CBF_PLACEABLE | CBF_AUTOFONT | CBF_UNDERLINE | CBF_STRIKEOUT)},
  };
  for (const auto& f : files) b.add(std::string("file-") + f.slug, f.r);
  return b.take();
}

}  // namespace

// The static is initialised once, on the first call, and lives until the program ends, so
// references to its cases stay valid between calls.
const std::vector<Case>& corpus() {
  static const std::vector<Case> cases = build();
  return cases;
}

}  // namespace zepgolden
