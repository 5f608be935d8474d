// ZepCodabarZpl: the plan of a call, snapped at the printer's dots, said in
// ZPL II commands the printer draws itself.  The fields go where the
// picture would draw them: each is a box of the upright layout, turned with
// the orientation into the frame, whose top left corner is the ^FO.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "api/plan.h"
#include "draw/orientation.h"
#include "request/refusal.h"
#include "zepcbr32_zpl.h"

namespace zep {
namespace {

constexpr int32_t kMostModuleDots = 10;    // ^BY w
constexpr int32_t kFewestTextDots = 10;    // ^A0 h
constexpr int32_t kLongestLabel = 32000;   // ^LL
constexpr int32_t kMostCopies = 99999999;  // ^PQ
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;
constexpr char kOrientations[] = "NRIB";  // lOrient 0 to 3 as ZPL names them

// A length of the frame in printer dots, by the PNG's pixel rule.
int32_t dots(int32_t hundredthsMm, int32_t dpi) {
  return static_cast<int32_t>(std::lround(hundredthsMm * static_cast<double>(dpi) / 2540));
}

// A box of the upright layout in dots, y growing downward.
struct Box {
  int32_t x, y, width, height;
};

Box boxInDots(int32_t x, int32_t y, int32_t width, int32_t height, int32_t dpi) {
  const int32_t left = dots(x, dpi), top = dots(y, dpi);
  return {left, top, dots(x + width, dpi) - left, dots(y + height, dpi) - top};
}

// The top left corner of the box once the symbol is turned with it into the
// frame.  Both run their y down the label, the frame's to -H, the label's
// in positive dots.
Point turnedCorner(const Box& b, const Orientation& orientation) {
  const Point corner = orientation.toFrame({b.x, -b.y}, {b.x + b.width, -(b.y + b.height)}).first;
  return {corner.x, -corner.y};
}

// The label's text, in a buffer of the largest label's size: no allocation.
class Text {
 public:
  void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text_ + used_, sizeof text_ - used_, format, args);
    va_end(args);
    if (n > 0) used_ = std::min(sizeof text_ - 1, used_ + static_cast<size_t>(n));
  }
  // The caption's bytes as ^FD data under ^FH's indicator _.
  void addEscaped(std::string_view bytes) {
    for (char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte >= 0x7F || c == '^' || c == '~' || c == '_')
        add("_%02X", byte);
      else
        add("%c", c);
    }
  }
  const char* data() const { return text_; }
  size_t size() const { return used_; }

 private:
  char text_[ZEPZPL_MAXLABEL] = {};
  size_t used_ = 0;
};

// A blank explanation (no field, position or character) with code and text.
void explain(ZEPEXPLANATION* why, int32_t code, const char* text) {
  if (why == nullptr) return;
  std::memset(why, 0, sizeof *why);
  why->lCode = code;
  why->lField = why->lPosition = why->lCharacter = -1;
  std::snprintf(why->achText, sizeof why->achText, "%s", text);
}

int32_t notNative(ZEPEXPLANATION* why, FieldRef field, int32_t value, const char* text) {
  explain(why, ZEPZPL_NOTNATIVE, text);
  return refuse(why, ZEPZPL_NOTNATIVE, ZEPX_NOTNATIVE, field, value);
}

int32_t badLabel(ZEPEXPLANATION* why, const char* text) {
  explain(why, ZEPZPL_BADLABEL, text);
  return ZEPZPL_BADLABEL;
}

bool showsText(const Plan& plan) {
  return !plan.request.options.noText() || !plan.request.caption.empty();
}

// What ^BY, ^BK and ^A0 cannot say; 0 when they can say it all.
int32_t refuseWhatIsNotNative(const Plan& plan, int32_t moduleDots, int32_t textDots,
                              ZEPEXPLANATION* why) {
  const Request& r = plan.request;
  const Options& o = r.options;
  if (r.reduce != 0)
    return notNative(why, ZEP_FIELD(lReduce), r.reduce,
                     "a ZPL printer draws its bars at full width: no bar width reduction");
  if (r.barColour != kBlack)
    return notNative(why, ZEP_FIELD(crBar), static_cast<int32_t>(r.barColour),
                     "a ZPL printer prints black bars only");
  if (!r.transparent && r.backColour != kWhite)
    return notNative(why, ZEP_FIELD(crBack), static_cast<int32_t>(r.backColour),
                     "a ZPL printer prints on the label's own ground: white or transparent only");
  if (showsText(plan) && r.textColour != kBlack)
    return notNative(why, ZEP_FIELD(crText), static_cast<int32_t>(r.textColour),
                     "a ZPL printer prints black text only");
  if (o.bearer())
    return notNative(why, ZEP_FIELD(lFlags), CBF_BEARER, "^BK draws no bearer bars or box");
  if (showsText(plan) && o.textStyle() != 0)
    return notNative(why, ZEP_FIELD(lFlags), static_cast<int32_t>(r.options.textStyle()),
                     "the printer's fonts have no bold, italic, underlined or struck-out form");
  if (o.checkChar() && !o.showCheck() && !o.noText())
    return notNative(why, ZEP_FIELD(lFlags), CBF_CHECKCHAR,
                     "the printer's interpretation line shows the check character: add "
                     "CBF_SHOWCHECK or CBF_NOTEXT");
  if (r.message.size() < 2)
    return notNative(why, ZEP_FIELD(lMsgLen), static_cast<int32_t>(r.message.size()),
                     "^BK takes a start and a stop character of their own");
  if (moduleDots > kMostModuleDots)
    return notNative(why, ZEP_FIELD(lNarrow), moduleDots,
                     "^BY takes a narrow element of 1 to 10 dots");
  if (!r.caption.empty() && textDots < kFewestTextDots)
    return notNative(why, ZEP_FIELD(lPoints), textDots,
                     "^A0 takes a text height of 10 dots or more");
  return 0;
}

bool hasHighBytes(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

}  // namespace
}  // namespace zep

extern "C" ZEP_EXPORT int32_t ZEPAPI ZepCodabarZpl(const BARCODEPARAMS* params,
                                                   const ZEPZPLLABEL* label, char* buffer,
                                                   int32_t size, int32_t* length,
                                                   ZEPEXPLANATION* explanation) {
  using namespace zep;
  if (length != nullptr) *length = 0;
  if (params == nullptr || label == nullptr) return badLabel(explanation, "no record was given");
  // The checks of a call that snaps at the printer's dots and delivers
  // nowhere.
  BARCODEPARAMS snapped = *params;
  snapped.lOutput = CBO_HANDLE;
  snapped.lFlags |= CBF_DEVICESNAP;
  snapped.lDpiX = snapped.lDpiY = label->lDpi;
  Plan plan;
  if (planCall(snapped, plan) != CBE_OK) return ZepExplainRequest(&snapped, explanation);

  const int32_t dpi = label->lDpi;
  const Request& r = plan.request;
  const Layout& layout = plan.layout;
  const int32_t n = plan.widths.n, q = plan.encoding.quietZone;
  const int32_t moduleDots = std::max(1, dots(n, dpi));
  const int32_t textDots = dots(layout.textHeight, dpi);
  if (int32_t code = refuseWhatIsNotNative(plan, moduleDots, textDots, explanation)) return code;

  // The frame and the label.
  const int m = r.orientation;
  const int32_t W = dots(layout.W, dpi), H = dots(layout.H, dpi);
  const int32_t frameWidth = quarterTurned(m) ? H : W, frameHeight = quarterTurned(m) ? W : H;
  if (label->lLeft < 0 || label->lTop < 0 || label->lWidth < 0 || label->lLength < 0 ||
      label->lCopies < 0 || label->lCopies > kMostCopies)
    return badLabel(explanation, "the label's sizes, place or copies are out of range");
  const int64_t labelWidth =
      label->lWidth != 0 ? label->lWidth : int64_t{label->lLeft} + frameWidth;
  const int64_t labelLength =
      label->lLength != 0 ? label->lLength : int64_t{label->lTop} + frameHeight;
  if (int64_t{label->lLeft} + frameWidth > labelWidth ||
      int64_t{label->lTop} + frameHeight > labelLength)
    return badLabel(explanation, "the symbol does not fit on the label");
  if (labelLength > kLongestLabel || labelWidth > kLongestLabel)
    return badLabel(explanation, "the label is longer than ^LL's 32000 dots");

  // The upright boxes: the bars with their interpretation band, and the
  // caption, both as wide as the bar area.
  const Options& o = r.options;
  const int32_t quiet = q * n, barArea = layout.W - 2 * quiet;
  const int32_t barTop = (o.textAbove() ? layout.IB : 0) + (o.captionBelow() ? 0 : layout.CB);
  const Box symbol = boxInDots(quiet, barTop - (o.textAbove() ? layout.IB : 0), barArea,
                               r.barHeight + layout.IB, dpi);
  const Box caption =
      boxInDots(quiet, o.captionBelow() ? layout.H - layout.CB : 0, barArea, layout.CB, dpi);
  const int32_t barDots = dots(r.barHeight, dpi);
  const int ratioTenths = static_cast<int>(std::lround(r.ratio * 10.0));
  const char turn = kOrientations[m];

  Text zpl;
  zpl.add("^XA\n");
  if (hasHighBytes(r.caption)) zpl.add("^CI27\n");
  zpl.add("^LH0,0\n^PW%lld\n^LL%lld\n", static_cast<long long>(labelWidth),
          static_cast<long long>(labelLength));
  const Orientation orientation(m, W, H);
  const Point at = turnedCorner(symbol, orientation);
  const std::string_view message = r.message;
  char inner[kMaxMessage + 1] = {};
  size_t innerLength = 0;
  for (size_t i = 1; i + 1 < message.size(); ++i) inner[innerLength++] = upperCase(message[i]);
  if (o.checkChar()) inner[innerLength++] = checkCharacter(message);
  zpl.add("^FO%d,%d^BY%d,%d.%d,%d^BK%c,N,%d,%c,%c,%c,%c^FD%.*s^FS\n", label->lLeft + at.x,
          label->lTop + at.y, moduleDots, ratioTenths / 10, ratioTenths % 10, barDots, turn,
          barDots, o.noText() ? 'N' : 'Y', o.textAbove() ? 'Y' : 'N', upperCase(message.front()),
          upperCase(message.back()), static_cast<int>(innerLength), inner);
  if (!r.caption.empty()) {
    const Point captionAt = turnedCorner(caption, orientation);
    zpl.add("^FO%d,%d^A0%c,%d,%d^FB%d,1,0,L,0^FH_^FD", label->lLeft + captionAt.x,
            label->lTop + captionAt.y, turn, textDots, textDots, std::max(1, caption.width));
    zpl.addEscaped(r.caption);
    zpl.add("^FS\n");
  }
  zpl.add("^PQ%d\n^XZ\n", label->lCopies != 0 ? label->lCopies : 1);

  const auto needed = static_cast<int32_t>(zpl.size());
  if (length != nullptr) *length = needed;
  if (buffer == nullptr || size <= needed) {
    char text[sizeof explanation->achText];
    std::snprintf(text, sizeof text, "the label takes %d bytes with its NUL", needed + 1);
    explain(explanation, ZEPZPL_NOSPACE, text);
    if (explanation != nullptr) explanation->lValue = needed + 1;
    return ZEPZPL_NOSPACE;
  }
  std::memcpy(buffer, zpl.data(), zpl.size() + 1);
  explain(explanation, CBE_OK, "the printer draws the whole request itself");
  return CBE_OK;
}
