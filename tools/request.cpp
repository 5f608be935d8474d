// Filling BARCODEPARAMS from the options, and the messages for every result
// code.  The library only returns a number; the explanation measures the
// request again with the core's own intake, encoder and layout so that it
// can name the character, the width or the height that is out of bounds.
#include "request.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "encode/encoder.h"
#include "encoding.h"
#include "zepcbr32_explain.h"

namespace codabar {
namespace {

std::string mm(int32_t hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f mm", hundredths / 100.0);
  return text;
}

std::string character(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (c == ' ') return "' ' (a space)";
  if (byte < 0x20 || byte >= 0x7F) {
    char text[16];
    std::snprintf(text, sizeof text, "byte 0x%02X", byte);
    return text;
  }
  return std::string("'") + c + "'";
}

constexpr char kAllowed[] = "(allowed: 0-9 - $ : / . + and A-D as start/stop)";

// The first broken character rule of the message, in the encoder's order.
std::string badMessage(const BARCODEPARAMS& record) {
  std::string text(record.achMsg, static_cast<size_t>(std::clamp(record.lMsgLen, 0, 100)));
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const bool check = (record.lFlags & CBF_CHECKCHAR) != 0;
  if (check && text.size() == 1)
    return "a message of one character cannot take a check character (--check): give it a "
           "start and a stop character, e.g. A1B";
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    const std::string at = " at position " + std::to_string(i + 1);
    if (zep::codabarPattern(c) == nullptr)
      return character(c) + at + " is not a Codabar character " + kAllowed;
    const bool startStop = std::strchr("ABCD", c) != nullptr;
    if (i == 0 && !startStop)
      return "it starts with " + character(c) +
             ": the first character must be a start character A, B, C or D";
    if (i + 1 == n && !startStop)
      return "it ends with " + character(c) +
             ": the last character must be a stop character A, B, C or D";
    if (i != 0 && i + 1 != n && startStop)
      return character(c) + at +
             " is a start/stop character: A, B, C and D may only come first and last";
  }
  return "the message breaks the Codabar rules " + std::string(kAllowed);
}

std::string tooLarge(const BARCODEPARAMS& record) {
  ZEPEXPLANATION x;
  if (ZepExplainRequest(&record, &x) != CBE_TOOWIDE)
    return "the picture is too large for a metafile";
  if (std::strcmp(x.achField, "symbol width") == 0)
    return "the symbol would be " + mm(x.lValue) + " long, more than the " + mm(x.lMax) +
           " a metafile holds: use a smaller --narrow or --ratio, fewer characters, or no "
           "--quiet-zone";
  return "the picture would be " + mm(x.lValue) + " tall (bars plus text lines), more than the " +
         mm(x.lMax) +
         " a metafile holds: use a smaller --font-size or --height, --auto-font, --no-text, or "
         "no caption";
}

}  // namespace

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "'";
}

bool toPicture(const TextConverter& converter, const std::string& message, bool hasCaption,
               const std::string& caption, Picture* picture, std::string* why) {
  std::string error;
  if (!converter.toCp1252(message, &picture->message, &error)) {
    *why = "the message: " + error;
    return false;
  }
  picture->hasCaption = hasCaption;
  if (hasCaption && !converter.toCp1252(caption, &picture->caption, &error)) {
    *why = "the caption: " + error;
    return false;
  }
  return true;
}

BARCODEPARAMS makeRecord(const Options& o, const Picture& picture, Format format) {
  const std::string& message = picture.message;
  const std::string& caption = picture.caption;
  const bool hasCaption = picture.hasCaption;
  BARCODEPARAMS p;
  std::memset(&p, 0, sizeof p);
  // A text longer than its field is sent with a length one past the limit,
  // so that the library refuses it rather than cutting it short.
  p.lMsgLen = static_cast<int32_t>(std::min<size_t>(message.size(), sizeof p.achMsg + 1));
  std::memcpy(p.achMsg, message.data(), std::min(message.size(), sizeof p.achMsg));
  if (hasCaption) {
    p.lCaptionLen = static_cast<int32_t>(std::min<size_t>(caption.size(), sizeof p.achCaption + 1));
    std::memcpy(p.achCaption, caption.data(), std::min(caption.size(), sizeof p.achCaption));
  }
  p.lNarrow = o.narrow;
  p.lReduce = o.reduce;
  p.lHeight = o.height;
  p.crBar = o.barColour;
  p.crBack = o.backColour;
  p.lRatio = o.ratio;
  std::memcpy(p.achFont, o.fontBytes.data(), std::min(o.fontBytes.size(), sizeof p.achFont - 1));
  p.lPoints = o.points;
  p.crText = o.textColour;
  p.lOrient = o.orientation;
  p.lFlags = o.flags;
  if (format == Format::Wmf && !o.plain) p.lFlags |= CBF_PLACEABLE;
  if (o.snaps(format)) {
    p.lFlags |= CBF_DEVICESNAP;
    p.lDpiX = o.dpiX;
    p.lDpiY = o.dpiY;
  }
  return p;
}

std::string explainCode(int code, const BARCODEPARAMS& p, const std::string& path) {
  const std::string message(p.achMsg, static_cast<size_t>(std::clamp(p.lMsgLen, 0, 100)));
  std::string why;
  switch (code) {
    case CBE_BADMESSAGE:
      why = badMessage(p);
      break;
    case CBE_MSGLEN:
      why = p.lMsgLen == 0 ? "the message is empty: give start and stop characters, e.g. A1234B"
                           : "the message is longer than 100 characters";
      break;
    case CBE_CAPTIONLEN:
      why = "--caption is longer than 100 bytes";
      break;
    case CBE_NARROW:
      why = "--narrow " + std::to_string(p.lNarrow) +
            " is outside 1 to 500 (0.01 mm; 0 gives the default 33)";
      break;
    case CBE_REDUCE:
      why = "--reduce " + std::to_string(p.lReduce) + " is outside -99 to 99 percent";
      break;
    case CBE_HEIGHT:
      why = "--height " + std::to_string(p.lHeight) +
            " is outside 100 to 20000 (0.01 mm; 0 gives the default 2540)";
      break;
    case CBE_RATIO: {
      char ratio[32];
      std::snprintf(ratio, sizeof ratio, "%.1f", p.lRatio / 10.0);
      why = std::string("--ratio ") + ratio + " is outside 2.0 to 3.0 (tenths 20 to 30)";
      break;
    }
    case CBE_POINTS:
      why = "--font-size " + std::to_string(p.lPoints) + " is above 1000 points";
      break;
    case CBE_TOOWIDE:
      why = tooLarge(p);
      break;
    case CBE_RESOLUTION:
      why = "device snapping at " + std::to_string((p.lOrient & 1) != 0 ? p.lDpiY : p.lDpiX) +
            " dpi: snapping needs 72 dpi or more; raise --dpi" +
            ((p.lOrient & 1) != 0 ? " (--dpi-y in orientations 1 and 3)" : "") +
            " or add --no-snap";
      break;
    case CBE_FILENAME:
      why = "the library cannot use the file name '" + path +
            "' (empty, longer than 259 bytes, or its folder does not exist): choose another -o";
      break;
    case CBE_NORECORDING:
      why = "the picture could not be recorded or written to '" + path +
            "' (is the disk full or the folder not writable?)";
      break;
    case CBE_DEVICE:
      why = "the drawing device reported no size";
      break;
    case CBE_OUTPUT:
      why = "the library refused the output target";
      break;
    default:
      why = "the library returned the unknown result code " + std::to_string(code);
      break;
  }
  return quoted(message) + ": " + why;
}

}  // namespace codabar
