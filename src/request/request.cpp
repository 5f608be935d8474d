/*
 * Checks a caller's record field by field and fills a Request with the values and defaults. The
 * first failing check returns through refuse, so the order of checks decides which code a record
 * with several bad fields gets, and values stored before it remain in the Request. File names are
 * read by a separate function, which readRequest does not call.
 */
#include "request/request.h"

#include <array>
#include <cstring>

#include "request/refusal.h"

namespace zep {
namespace {

// The ratio of each accepted lRatio: the single-precision value nearest to
// tenths / 10.
constexpr auto kRatios = [] {
  // One entry for each tenth from 20 to 30, so 11 in all.
  std::array<float, kRatioTenths.max - kRatioTenths.min + 1> ratios{};
  for (size_t i = 0; i < ratios.size(); ++i)
    ratios[i] = static_cast<float>((kRatioTenths.min + static_cast<int32_t>(i)) / 10.0);
  return ratios;
}();
static_assert(kRatios[kDefaultRatioTenths - kRatioTenths.min] == kDefaultRatio, "2.5 exactly");

}  // namespace

int readRequest(const BARCODEPARAMS& p, Request& r, ZEPEXPLANATION* why) {
  if (!kOutputRange.contains(p.lOutput))
    return refuse(why, CBE_OUTPUT, ZEPX_RANGE, ZEP_FIELD(lOutput), p.lOutput, kOutputRange);
  r.output = p.lOutput;
  if (p.lOutput == CBO_DC && p.hDC == 0)
    return refuse(why, CBE_DEVICE, ZEPX_NODEVICE, ZEP_FIELD(hDC), 0);

  // The high half is dropped before the check: 0x00010005 counts as 5, while 0x0000FFFF is -1 and
  // refused.
  const int16_t messageLength = low16(p.lMsgLen);
  if (!kMessageLength.contains(messageLength))
    return refuse(why, CBE_MSGLEN, ZEPX_RANGE, ZEP_FIELD(lMsgLen), messageLength, kMessageLength);
  // The length field sets the end, so a NUL byte within it is part of the message.
  r.message = std::string_view(p.achMsg, static_cast<size_t>(messageLength));

  if (!kCaptionLength.contains(p.lCaptionLen))
    return refuse(why, CBE_CAPTIONLEN, ZEPX_RANGE, ZEP_FIELD(lCaptionLen), p.lCaptionLen,
                  kCaptionLength);
  r.caption = std::string_view(p.achCaption, static_cast<size_t>(p.lCaptionLen));

  r.narrow = low16(p.lNarrow);
  if (r.narrow == 0) r.narrow = kDefaultNarrow;
  if (!kNarrowWidth.contains(r.narrow))
    return refuse(why, CBE_NARROW, ZEPX_RANGE, ZEP_FIELD(lNarrow), r.narrow, kNarrowWidth);

  // lRatio / 10 in single precision lies within 2.0 to 3.0 exactly for the
  // tenths 20 to 30, and is 0 only for 0.
  const int32_t tenths = p.lRatio == 0 ? kDefaultRatioTenths : p.lRatio;
  // The raw field can be reported, since tenths differs from it only for 0, whose default passes.
  if (!kRatioTenths.contains(tenths))
    return refuse(why, CBE_RATIO, ZEPX_RANGE, ZEP_FIELD(lRatio), p.lRatio, kRatioTenths);
  // The range check keeps the index inside the table: 25 gives index 5, the ratio 2.5.
  r.ratio = kRatios[static_cast<size_t>(tenths - kRatioTenths.min)];

  r.reduce = low16(p.lReduce);
  if (!kReduction.contains(r.reduce))
    return refuse(why, CBE_REDUCE, ZEPX_RANGE, ZEP_FIELD(lReduce), r.reduce, kReduction);

  r.barHeight = p.lHeight == 0 ? kDefaultHeight : p.lHeight;
  if (!kBarHeight.contains(r.barHeight))
    return refuse(why, CBE_HEIGHT, ZEPX_RANGE, ZEP_FIELD(lHeight), r.barHeight, kBarHeight);

  // Never refused, as it wraps: 5 becomes 1 and -1 becomes 3.
  r.orientation = static_cast<int>(static_cast<uint32_t>(p.lOrient) & 3u);

  r.barColour = p.crBar;
  // A black background is kept when the bars have another colour.
  r.backColour = (p.crBar == 0 && p.crBack == 0) ? kWhite : p.crBack;
  r.transparent = r.backColour == kTransparent;

  r.faceName = p.achFont;

  r.points = low16(p.lPoints);
  // Negative sizes take the default too, so only sizes above the maximum are refused.
  if (r.points <= 0) r.points = kDefaultPoints;
  if (!kFontSize.contains(r.points))
    return refuse(why, CBE_POINTS, ZEPX_RANGE, ZEP_FIELD(lPoints), r.points, kFontSize);

  r.textColour = p.crText;
  r.options = Options(p.lFlags);
  return CBE_OK;
}

int readFileName(const BARCODEPARAMS& p, std::string_view& name, ZEPEXPLANATION* why) {
  // The search stops at the end of the array, so an unterminated name is never read past it.
  const void* nul = std::memchr(p.achFile, '\0', sizeof p.achFile);
  if (nul == nullptr) return refuse(why, CBE_FILENAME, ZEPX_UNTERMINATED, ZEP_FIELD(achFile), 0);
  name =
      std::string_view(p.achFile, static_cast<size_t>(static_cast<const char*>(nul) - p.achFile));
  if (name.empty()) return refuse(why, CBE_FILENAME, ZEPX_NOFILENAME, ZEP_FIELD(achFile), 0);
  return CBE_OK;
}

}  // namespace zep
