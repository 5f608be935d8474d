#include "request/request.h"

#include "layout/layout.h"

namespace zep {
namespace {

constexpr int16_t kDefaultNarrow = 33;
constexpr float kDefaultRatio = 2.5f;
constexpr int32_t kDefaultHeight = 2540;
constexpr int16_t kDefaultPoints = 10;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kTransparent = 0xFFFFFFFF;

bool has(uint32_t flags, uint32_t bit) { return (flags & bit) != 0; }

}  // namespace

int16_t low16(int32_t field) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(field) & 0xFFFFu));
}

Options decodeOptions(uint32_t flags) {
  Options o;
  o.noText = has(flags, CBF_NOTEXT);
  o.textAbove = has(flags, CBF_TEXTABOVE);
  o.captionBelow = has(flags, CBF_CAPTIONBELOW);
  o.quietZone = has(flags, CBF_QUIETZONE);
  o.bearer = has(flags, CBF_BEARER);
  o.checkChar = has(flags, CBF_CHECKCHAR);
  o.showCheck = has(flags, CBF_SHOWCHECK);
  o.bold = has(flags, CBF_BOLD);
  o.italic = has(flags, CBF_ITALIC);
  o.underline = has(flags, CBF_UNDERLINE);
  o.strikeout = has(flags, CBF_STRIKEOUT);
  o.autoFont = has(flags, CBF_AUTOFONT);
  o.deviceSnap = has(flags, CBF_DEVICESNAP);
  o.placeable = has(flags, CBF_PLACEABLE);
  return o;
}

int readRequest(const BARCODEPARAMS& p, Request& r) {
  if (p.lOutput < CBO_CLIPBOARD || p.lOutput > CBO_DC) return CBE_OUTPUT;
  r.output = p.lOutput;
  if (p.lOutput == CBO_DC && p.hDC == 0) return CBE_DEVICE;

  const int16_t messageLength = low16(p.lMsgLen);
  if (messageLength < 1 || messageLength > 100) return CBE_MSGLEN;
  r.message = std::string_view(p.achMsg, static_cast<size_t>(messageLength));

  if (p.lCaptionLen < 0 || p.lCaptionLen > 100) return CBE_CAPTIONLEN;
  r.caption = std::string_view(p.achCaption, static_cast<size_t>(p.lCaptionLen));

  r.narrow = low16(p.lNarrow);
  if (r.narrow == 0) r.narrow = kDefaultNarrow;
  if (r.narrow < 1 || r.narrow > 500) return CBE_NARROW;

  r.ratio = static_cast<float>(p.lRatio / 10.0);
  if (r.ratio == 0.0f) r.ratio = kDefaultRatio;
  if (r.ratio < 2.0f || r.ratio > 3.0f) return CBE_RATIO;
  r.wide = wideWidth(r.narrow, r.ratio);

  r.reduce = low16(p.lReduce);
  if (r.reduce < -99 || r.reduce > 99) return CBE_REDUCE;

  r.barHeight = p.lHeight == 0 ? kDefaultHeight : p.lHeight;
  if (r.barHeight < 100 || r.barHeight > 20000) return CBE_HEIGHT;

  r.orientation = static_cast<int>(static_cast<uint32_t>(p.lOrient) & 3u);

  r.barColour = p.crBar;
  r.backColour = (p.crBar == 0 && p.crBack == 0) ? kWhite : p.crBack;
  r.transparent = r.backColour == kTransparent;

  r.faceName = p.achFont;

  r.points = low16(p.lPoints);
  if (r.points <= 0) r.points = kDefaultPoints;
  if (r.points > 1000) return CBE_POINTS;

  r.textColour = p.crText;
  r.options = decodeOptions(p.lFlags);
  return CBE_OK;
}

}  // namespace zep
