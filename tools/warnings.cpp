// The warnings look at what the library drew, never at its rules: the
// snapped widths are read from the bars of a recording, and a caption's
// overhang from where a recording puts it and its font's advance widths.
#include "warnings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef CODABAR_DEVICES
#include <fontconfig/fontconfig.h>

#include "zepgdi.h"
#include "zepgdi_render.h"
#endif

namespace codabar {
namespace {

#ifdef CODABAR_DEVICES

std::string millimetres(double hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f mm", hundredths / 100.0);
  return text;
}

// Records the request as a metafile handle; 0 when the library refuses it.
HMETAFILE record(BARCODEPARAMS p, METAFILEPICT* picture) {
  p.lOutput = CBO_HANDLE;
  *picture = METAFILEPICT{};
  return ZEPCODABAR(&p, picture) == CBE_OK ? picture->hMF : 0;
}

// The narrowest and widest bar of a recording, in 0.01 mm, from the
// rectangles of its records.
bool barWidths(HMETAFILE metafile, int* narrowest, int* widest) {
  const UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
  std::vector<unsigned char> bytes(size);
  if (size < 6 || GetMetaFileBitsEx(metafile, size, bytes.data()) != size) return false;
  auto word = [&](size_t at) { return static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8); };
  *narrowest = INT32_MAX;
  *widest = 0;
  constexpr unsigned kRectangle = 0x041B;
  // The records start after the header, whose size in words is its second word.
  for (size_t at = 2 * size_t{static_cast<uint16_t>(word(2))}; at + 6 <= size;) {
    const uint32_t words =
        static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
        static_cast<uint32_t>(bytes[at + 3]) << 24;
    const unsigned function = static_cast<uint16_t>(word(at + 4));
    if (words < 3 || at + 2 * size_t{words} > size) break;
    if (function == kRectangle && words >= 7) {
      // Parameters in reverse: bottom, right, top, left.
      const int width = std::abs(word(at + 8) - word(at + 12));
      *narrowest = std::min(*narrowest, width);
      *widest = std::max(*widest, width);
    }
    at += 2 * size_t{words};
  }
  return *widest > 0;
}

std::string snapWarning(const Options& o) {
  if (!o.snaps(o.format)) return {};
  // The bars of every digit and start character, upright, unreduced, on a
  // transparent ground, so that only bars are rectangles.
  BARCODEPARAMS p{};
  const char message[] = "A0123456789B";
  p.lMsgLen = static_cast<int32_t>(std::strlen(message));
  std::memcpy(p.achMsg, message, std::strlen(message));
  p.lNarrow = o.narrow;
  p.lRatio = o.ratio;
  p.lHeight = o.height;
  p.crBack = 0xFFFFFFFF;
  p.lFlags = CBF_DEVICESNAP | CBF_NOTEXT;
  const int dpi = (o.orientation & 1) != 0 ? o.dpiY : o.dpiX;
  p.lDpiX = p.lDpiY = dpi;
  METAFILEPICT picture;
  const HMETAFILE metafile = record(p, &picture);
  if (metafile == 0) return {};
  int narrow = 0, wide = 0;
  const bool measured = barWidths(metafile, &narrow, &wide);
  DeleteMetaFile(metafile);
  if (!measured || narrow <= 0) return {};
  const long narrowDots = std::lround(narrow * dpi / 2540.0);
  const long wideDots = std::lround(wide * dpi / 2540.0);
  char text[256];
  if (narrowDots < 2) {
    std::snprintf(text, sizeof text,
                  "at %d dpi the narrow element snaps to %ld dot (%.2f mm), under the 2 dots "
                  "that keep it apart from its neighbours in print: use a larger --narrow or a "
                  "finer --dpi",
                  dpi, narrowDots, narrow / 100.0);
    return text;
  }
  const double ratio = static_cast<double>(wideDots) / static_cast<double>(narrowDots);
  if (ratio < 2.0 || ratio > 3.0) {
    std::snprintf(text, sizeof text,
                  "at %d dpi the elements snap to %ld and %ld dots (%.2f and %.2f mm), a ratio "
                  "of %.2f, outside 2.0 to 3.0: use a larger --narrow, another --ratio or a "
                  "finer --dpi",
                  dpi, narrowDots, wideDots, narrow / 100.0, wide / 100.0, ratio);
    return text;
  }
  return {};
}

// Faces made with Arial's advance widths, which fontconfig puts in its place.
bool arialMetrics(const std::string& family) {
  for (const char* twin : {"Arial", "Liberation Sans", "Arimo", "Albany", "Albany AMT"})
    if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(family.c_str()),
                           reinterpret_cast<const FcChar8*>(twin)) == 0)
      return true;
  return false;
}

// fontconfig's choice for the face name in the style the text asks for;
// the caller destroys it.
FcPattern* matchFace(const Options& o) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(o.font.c_str()));
  if (o.flags & CBF_ITALIC) FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
  if (o.flags & CBF_BOLD) FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  return match;
}

// --italic or --bold on a face that has no such style installed: the text
// is then made from the upright or regular face.  fontconfig's synthetic
// styles say so with a shearing matrix or emboldening.
std::string styleWarning(FcPattern* match, const Options& o, const std::string& used) {
  int slant = FC_SLANT_ROMAN, weight = FC_WEIGHT_REGULAR;
  FcMatrix* shear = nullptr;
  FcBool embolden = FcFalse;
  FcPatternGetInteger(match, FC_SLANT, 0, &slant);
  FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
  FcPatternGetMatrix(match, FC_MATRIX, 0, &shear);
  FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
  const bool noItalic = (o.flags & CBF_ITALIC) && (slant == FC_SLANT_ROMAN || shear != nullptr);
  const bool noBold = (o.flags & CBF_BOLD) && (weight < FC_WEIGHT_DEMIBOLD || embolden);
  if (!noItalic && !noBold) return {};
  const std::string style = noItalic && noBold ? "bold italic" : noItalic ? "italic" : "bold";
  return "the face '" + used + "' has no " + style + " style installed; the " + style +
         " text is made from its " + (noItalic ? "upright" : "regular") +
         " style (install the face's " + style + " style, or choose another --font)";
}

// The face that is not installed, and the style it lacks.
std::vector<std::string> faceWarnings(const Options& o) {
  if (!runWarningsSeekFace(o)) return {};
  FcPattern* match = matchFace(o);
  if (match == nullptr)
    return {"the face '" + o.font + "' is not installed and fontconfig found no other"};
  bool same = false;
  std::string used;
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    if (i == 0) used = reinterpret_cast<const char*>(family);
    if (FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(o.font.c_str())) == 0)
      same = true;
  }
  std::vector<std::string> warnings;
  if (!same && o.fontGiven)
    warnings.push_back("the face '" + o.font + "' is not installed; the text is drawn in '" + used +
                       "' instead (--font names an installed face; fc-list shows them)");
  // The default face: a stand-in with Arial's widths draws the same text.
  else if (!same && !arialMetrics(used))
    warnings.push_back("the default face '" + o.font +
                       "' is not installed; the text is drawn in '" + used +
                       "' instead, whose letters have other widths (install fonts-liberation, or "
                       "give --font)");
  const std::string style = styleWarning(match, o, same ? o.font : used);
  FcPatternDestroy(match);
  if (!style.empty()) warnings.push_back(style);
  return warnings;
}

// The records of a recording: for each, its function and its parameters'
// bytes.
template <typename Visit>
bool eachRecord(HMETAFILE metafile, Visit&& visit) {
  const UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
  std::vector<unsigned char> bytes(size);
  if (size < 18 || GetMetaFileBitsEx(metafile, size, bytes.data()) != size) return false;
  // The records start after the header, whose size in words is its second word.
  for (size_t at = 2 * size_t{static_cast<uint16_t>(bytes[2] | bytes[3] << 8)}; at + 6 <= size;) {
    const uint32_t words =
        static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
        static_cast<uint32_t>(bytes[at + 3]) << 24;
    if (words < 3 || at + 2 * size_t{words} > size) break;
    visit(static_cast<unsigned>(bytes[at + 4] | bytes[at + 5] << 8), bytes.data() + at + 6,
          2 * size_t{words} - 6);
    at += 2 * size_t{words};
  }
  return true;
}

int16_t wordAt(const unsigned char* p, size_t at) {
  return static_cast<int16_t>(p[at] | p[at + 1] << 8);
}

// How far the caption reaches past the right edge of the frame, in 0.01 mm:
// where the recording puts it and how wide its font's advances make it.
double captionOverhang(const BARCODEPARAMS& original) {
  BARCODEPARAMS p = original;
  // Upright, and no text but the caption.
  p.lOrient = 0;
  p.lFlags = (p.lFlags | CBF_NOTEXT) & ~static_cast<uint32_t>(CBF_PLACEABLE);
  METAFILEPICT picture;
  const HMETAFILE metafile = record(p, &picture);
  if (metafile == 0) return 0;
  constexpr unsigned kCreateFont = 0x02FB, kTextOut = 0x0521, kExtTextOut = 0x0A32;
  constexpr int kWithRectangle = 0x0006;  // ETO_OPAQUE | ETO_CLIPPED
  LOGFONTA font{};
  bool haveFont = false;
  double right = 0;
  // A left-aligned text at x: how far its advances take it.
  const auto reach = [&](int16_t x, const char* text, size_t count) {
    double width = 0;
    if (ZepMeasureTextA(&font, text, count, &width) == ZEP_RENDER_OK)
      right = std::max(right, x + width);
  };
  eachRecord(metafile, [&](unsigned function, const unsigned char* q, size_t length) {
    if (function == kCreateFont && length >= 18) {
      font = LOGFONTA{};
      font.lfHeight = wordAt(q, 0);
      font.lfWidth = wordAt(q, 2);
      font.lfWeight = wordAt(q, 8);
      font.lfItalic = q[10];
      std::memcpy(font.lfFaceName, q + 18, std::min<size_t>(length - 18, LF_FACESIZE - 1));
      haveFont = true;
    } else if (function == kTextOut && length >= 2 && haveFont) {
      // Count, the text padded to a word, y, x.
      const size_t count = static_cast<uint16_t>(wordAt(q, 0));
      const size_t padded = count + count % 2;
      if (2 + padded + 4 <= length)
        reach(wordAt(q, 2 + padded + 2), reinterpret_cast<const char*>(q + 2), count);
    } else if (function == kExtTextOut && length >= 8 && haveFont) {
      // y, x, count, options, the clipping rectangle with some options, the
      // text padded to a word.
      const size_t count = static_cast<uint16_t>(wordAt(q, 4));
      const size_t text = 8 + ((wordAt(q, 6) & kWithRectangle) != 0 ? 8 : 0);
      if (text + count <= length)
        reach(wordAt(q, 2), reinterpret_cast<const char*>(q + text), count);
    }
  });
  DeleteMetaFile(metafile);
  const double over = right - picture.xExt;
  // A glyph's advance holds a little side bearing: a hundredth of a
  // millimetre or two over is no cut.
  return over > 2 ? over : 0;
}

#endif

}  // namespace

bool runWarningsSeekFace(const Options& o) {
#ifdef CODABAR_DEVICES
  // A metafile keeps the face name for whatever program shows it; only the
  // formats drawn here use fontconfig's choice.
  return o.format != Format::Wmf && !o.font.empty();
#else
  (void)o;
  return false;
#endif
}

std::vector<std::string> runWarnings(const Options& o) {
  std::vector<std::string> warnings;
#ifdef CODABAR_DEVICES
  warnings = faceWarnings(o);
  if (std::string snap = snapWarning(o); !snap.empty()) warnings.push_back(snap);
  if ((o.format == Format::Pdf || o.sheetColumns > 0) && ZepRenderSourceDateIgnored() != 0)
    warnings.push_back("SOURCE_DATE_EPOCH='" + std::string(std::getenv("SOURCE_DATE_EPOCH")) +
                       "' is no date a PDF can hold (whole seconds from 1970 to the end of "
                       "9999): ignored, the PDF carries no date");
#else
  (void)o;
#endif
  return warnings;
}

std::vector<std::string> guidanceFindings(const BARCODEPARAMS& record, bool strict) {
  // USS-Codabar (ANSI/AIM BC3-1995): X at least 7.5 mil; a ratio above 2.2
  // while X is under 20 mil; bars at least 15 % of the symbol's length or
  // 0.25 in, whichever is more; quiet zones of 10 X.
  constexpr double kMinimumX = 19.05, kSmallX = 50.8, kMinimumHeight = 635;
  std::vector<std::string> findings;
  const int16_t lowNarrow = static_cast<int16_t>(record.lNarrow & 0xFFFF);
  const double n = lowNarrow == 0 ? 33 : lowNarrow;
  const double ratio = record.lRatio == 0 ? 2.5 : record.lRatio / 10.0;
  const double height = record.lHeight == 0 ? 2540 : record.lHeight;
  if (n <= 0 || ratio < 2.0 || ratio > 3.0) return findings;  // the library refuses these
  char text[320];
  if (n < kMinimumX) {
    std::snprintf(text, sizeof text,
                  "the narrow element of %.2f mm is under the 0.19 mm (7.5 mil) that USS-Codabar "
                  "(ANSI/AIM BC3-1995) sets as the least: use a larger --narrow",
                  n / 100);
    findings.push_back(text);
  }
  if (n < kSmallX && ratio <= 2.2) {
    std::snprintf(text, sizeof text,
                  "a ratio of %.1f with a narrow element under 0.51 mm (20 mil) is below "
                  "USS-Codabar's (ANSI/AIM BC3-1995), which asks more than 2.2 there: use a "
                  "larger --ratio",
                  ratio);
    findings.push_back(text);
  }
  // The symbol's length from its characters: a digit, - and $ have two wide
  // elements of eight (the gap counted), the others three; the last gap
  // belongs to no symbol.  Snapping may move it by a dot or so.
  const double wide = n * ratio;
  double length = -n;
  const int32_t characters = record.lMsgLen;
  for (int32_t i = 0; i < characters && i < static_cast<int32_t>(sizeof record.achMsg); ++i) {
    const bool twoWide = std::strchr("0123456789-$", record.achMsg[i]) != nullptr;
    length += twoWide ? 6 * n + 2 * wide : 5 * n + 3 * wide;
  }
  if ((record.lFlags & CBF_CHECKCHAR) != 0) length += 6 * n + 2 * wide;
  const double least = std::max(0.15 * length, kMinimumHeight);
  if (height < least) {
    std::snprintf(text, sizeof text,
                  "the bars are %.2f mm high, under the %.2f mm that USS-Codabar (ANSI/AIM "
                  "BC3-1995) asks of a symbol %.1f mm long (15 %% of its length, at least 6.35 mm "
                  "= 0.25 in): use a larger --height",
                  height / 100, least / 100, length / 100);
    findings.push_back(text);
  }
  if (strict && (record.lFlags & CBF_QUIETZONE) == 0)
    findings.push_back(
        "the symbol has no quiet zone of its own, which USS-Codabar (ANSI/AIM BC3-1995) asks "
        "of 10 narrow elements at both ends: add --quiet-zone");
  return findings;
}

std::vector<std::string> pictureWarnings(const BARCODEPARAMS& record) {
  std::vector<std::string> warnings = guidanceFindings(record, false);
  const int32_t length = record.lMsgLen;  // the tool's own count, never above 101
  if (length < 3)
    warnings.push_back("a message of " + std::to_string(length) + " character" +
                       (length == 1 ? "" : "s") +
                       " scans nowhere: scanners read a start character, at least one more "
                       "character and a stop character, e.g. A1B");
#ifdef CODABAR_DEVICES
  if (record.lCaptionLen > 0) {
    const double over = captionOverhang(record);
    if (over > 0)
      warnings.push_back("the caption is " + millimetres(over) +
                         " wider than the symbol and is cut off there: shorten it, or use a "
                         "smaller --font-size, a larger --narrow or --quiet-zone");
  }
#endif
  return warnings;
}

}  // namespace codabar
