// The option table, the parser that walks argv through it, and the usage
// text printed from it.
#include "options.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace codabar {
namespace {

using Apply = bool (*)(Options&, const std::string& value, std::string* error);

struct OptionEntry {
  const char* longName;  // nullptr: a heading of the usage text
  char shortName;        // 0: none
  const char* argName;   // nullptr: a switch
  const char* help;
  const char* defaultText;  // nullptr: none shown
  Apply apply;
};

bool parseInt32(const std::string& text, int32_t* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

// A whole number for a field of the record; fields counted through their low
// 16 bits take only what fits there, so that no value wraps silently.
bool number(const std::string& text, const char* option, bool low16, int32_t* value,
            std::string* error) {
  int32_t parsed = 0;
  if (!parseInt32(text, &parsed)) {
    *error = std::string("--") + option + ": '" + text + "' is not a whole number";
    return false;
  }
  if (low16 && (parsed < INT16_MIN || parsed > INT16_MAX)) {
    *error = std::string("--") + option + ": " + text + " is out of range";
    return false;
  }
  *value = parsed;
  return true;
}

template <uint32_t Bit>
bool setFlag(Options& o, const std::string&, std::string*) {
  o.flags |= Bit;
  return true;
}

bool colourOption(const char* option, const std::string& text, bool allowTransparent,
                  uint32_t* colour, std::string* error) {
  if (parseColour(text, allowTransparent, colour)) return true;
  *error = std::string("--") + option + ": '" + text +
           "' is not a colour (#RRGGBB, #RGB or a name" +
           (allowTransparent ? " such as white, or transparent)" : " such as black or navy)");
  return false;
}

bool dpiValue(const char* option, const std::string& text, int32_t* dpi, std::string* error) {
  if (!number(text, option, false, dpi, error)) return false;
  if (*dpi < 1 || *dpi > 100000) {
    *error = std::string("--") + option + ": " + text + " dots per inch is not a resolution";
    return false;
  }
  return true;
}

const OptionEntry kOptions[] = {
    {nullptr, 0, nullptr, "Symbol:", nullptr, nullptr},
    {"narrow", 'n', "N", "narrow element width in 0.01 mm, 1 to 500 (0 gives 33)", "33",
     [](Options& o, const std::string& v, std::string* e) {
       return number(v, "narrow", true, &o.narrow, e);
     }},
    {"ratio", 'r', "R",
     "wide-to-narrow ratio, 2.0 to 3.0, or in tenths 20 to 30 as the record keeps it", "2.5",
     [](Options& o, const std::string& v, std::string* e) {
       if (parseRatio(v, &o.ratio)) return true;
       *e = "--ratio: '" + v + "' is neither a ratio such as 2.5 nor tenths such as 25";
       return false;
     }},
    {"reduce", 0, "P",
     "bar width reduction in percent of the narrow width, -99 to 99 (negative widens)", "0",
     [](Options& o, const std::string& v, std::string* e) {
       return number(v, "reduce", true, &o.reduce, e);
     }},
    {"height", 'H', "N", "bar height in 0.01 mm, 100 to 20000 (0 gives 2540)", "2540",
     [](Options& o, const std::string& v, std::string* e) {
       return number(v, "height", false, &o.height, e);
     }},
    {"check", 'k', nullptr, "add the modulo-16 check character before the stop character", nullptr,
     setFlag<CBF_CHECKCHAR>},
    {"show-check", 0, nullptr, "show the check character in the text line as well", nullptr,
     setFlag<CBF_SHOWCHECK>},
    {"quiet-zone", 'q', nullptr, "quiet zones of 10 narrow widths at both ends (12 with --bearer)",
     nullptr, setFlag<CBF_QUIETZONE>},
    {"bearer", 'b', nullptr, "bearer bars above and below the bars; a box with --quiet-zone",
     nullptr, setFlag<CBF_BEARER>},
    {"orient", 't', "TURN",
     "orientation: 0 to 3 quarter turns clockwise, or 0, 90, 180, 270 degrees", "0",
     [](Options& o, const std::string& v, std::string* e) {
       if (parseOrientation(v, &o.orientation)) return true;
       *e = "--orient: '" + v + "' is not 0 to 3 or 0, 90, 180, 270";
       return false;
     }},
    {"bar-colour", 0, "COLOUR", "colour of the bars and bearers (also --bar-color)", "black",
     [](Options& o, const std::string& v, std::string* e) {
       return colourOption("bar-colour", v, false, &o.barColour, e);
     }},
    {"bar-color", 0, "COLOUR", nullptr, nullptr,
     [](Options& o, const std::string& v, std::string* e) {
       return colourOption("bar-color", v, false, &o.barColour, e);
     }},
    {"background", 0, "COLOUR", "background colour, or transparent", "white",
     [](Options& o, const std::string& v, std::string* e) {
       return colourOption("background", v, true, &o.backColour, e);
     }},

    {nullptr, 0, nullptr, "Text:", nullptr, nullptr},
    {"caption", 'c', "TEXT", "caption line, up to 100 bytes", "none",
     [](Options& o, const std::string& v, std::string*) {
       o.caption = v;
       o.hasCaption = true;
       return true;
     }},
    {"caption-below", 0, nullptr, "caption below the symbol instead of above", nullptr,
     setFlag<CBF_CAPTIONBELOW>},
    {"no-text", 0, nullptr, "no interpretation line under the bars", nullptr, setFlag<CBF_NOTEXT>},
    {"text-above", 0, nullptr, "interpretation line above the bars instead of below", nullptr,
     setFlag<CBF_TEXTABOVE>},
    {"font", 0, "FACE", "font face of both text lines, up to 31 bytes", "Arial",
     [](Options& o, const std::string& v, std::string* e) {
       if (v.size() > 31 || v.find('\0') != std::string::npos) {
         *e = "--font: the face name '" + v + "' is longer than 31 bytes";
         return false;
       }
       o.font = v;
       return true;
     }},
    {"font-size", 's', "PT", "font size in points, up to 1000 (0 or less gives 10)", "10",
     [](Options& o, const std::string& v, std::string* e) {
       return number(v, "font-size", true, &o.points, e);
     }},
    {"auto-font", 0, nullptr, "text height from the bar height (one sixth), not --font-size",
     nullptr, setFlag<CBF_AUTOFONT>},
    {"bold", 0, nullptr, "bold text", nullptr, setFlag<CBF_BOLD>},
    {"italic", 0, nullptr, "italic text", nullptr, setFlag<CBF_ITALIC>},
    {"underline", 0, nullptr, "underlined text", nullptr, setFlag<CBF_UNDERLINE>},
    {"strikeout", 0, nullptr, "struck-out text", nullptr, setFlag<CBF_STRIKEOUT>},
    {"text-colour", 0, "COLOUR", "colour of both text lines (also --text-color)", "black",
     [](Options& o, const std::string& v, std::string* e) {
       return colourOption("text-colour", v, false, &o.textColour, e);
     }},
    {"text-color", 0, "COLOUR", nullptr, nullptr,
     [](Options& o, const std::string& v, std::string* e) {
       return colourOption("text-color", v, false, &o.textColour, e);
     }},

    {nullptr, 0, nullptr, "Device snapping:", nullptr, nullptr},
    {"dpi", 'd', "N",
     "snap the element widths to whole dots of an N dpi device (72 or more); the PNG "
     "resolution",
     "300 for PNG, no snapping otherwise",
     [](Options& o, const std::string& v, std::string* e) {
       if (!dpiValue("dpi", v, &o.dpiX, e)) return false;
       o.dpiY = o.dpiX;
       o.dpiGiven = true;
       return true;
     }},
    {"dpi-y", 0, "N",
     "vertical resolution where it differs: snapping in orientations 1 and 3, PNG rows", "as --dpi",
     [](Options& o, const std::string& v, std::string* e) {
       if (!dpiValue("dpi-y", v, &o.dpiY, e)) return false;
       o.dpiGiven = true;
       return true;
     }},
    {"no-snap", 0, nullptr, "no device snapping, not even for PNG", nullptr,
     [](Options& o, const std::string&, std::string*) {
       o.noSnap = true;
       return true;
     }},

    {nullptr, 0, nullptr, "Output:", nullptr, nullptr},
    {"output", 'o', "PATH",
     "output file, - for standard output; with --batch a name template where {n} is the line "
     "number and {msg} the message",
     "MESSAGE.wmf, or {n}-{msg}.wmf with --batch",
     [](Options& o, const std::string& v, std::string* e) {
       if (v.empty()) {
         *e = "--output: the file name is empty";
         return false;
       }
       o.output = v;
       return true;
     }},
    {"format", 'f', "FORMAT", "wmf, svg, pdf or png", "from the -o extension, else wmf",
     [](Options& o, const std::string& v, std::string* e) {
       if (!parseFormatName(v, &o.format)) {
         *e = "--format: '" + v + "' is not one of wmf, svg, pdf, png";
         return false;
       }
       o.formatGiven = true;
       return true;
     }},
    {"plain", 0, nullptr, "WMF without the 22-byte placeable header", nullptr,
     [](Options& o, const std::string&, std::string*) {
       o.plain = true;
       return true;
     }},
    {"verbose", 'v', nullptr, "print the name of every file written", nullptr,
     [](Options& o, const std::string&, std::string*) {
       o.verbose = true;
       return true;
     }},

    {nullptr, 0, nullptr, "Batches:", nullptr, nullptr},
    {"batch", 0, "FILE",
     "one message a line, MESSAGE or MESSAGE<TAB>CAPTION; - reads standard input", nullptr,
     [](Options& o, const std::string& v, std::string* e) {
       if (v.empty()) {
         *e = "--batch: the file name is empty";
         return false;
       }
       o.batch = v;
       return true;
     }},
    {"jobs", 'j', "N", "pictures drawn at the same time", "one per core",
     [](Options& o, const std::string& v, std::string* e) {
       int32_t jobs = 0;
       if (!parseInt32(v, &jobs) || jobs < 1 || jobs > 1024) {
         *e = "--jobs: '" + v + "' is not a number from 1 to 1024";
         return false;
       }
       o.jobs = jobs;
       return true;
     }},
    {"no-progress", 0, nullptr, "no progress bar on a terminal", nullptr,
     [](Options& o, const std::string&, std::string*) {
       o.progress = false;
       return true;
     }},

    {nullptr, 0, nullptr, "Other:", nullptr, nullptr},
    {"help", 'h', nullptr, "show this text", nullptr,
     [](Options& o, const std::string&, std::string*) {
       o.help = true;
       return true;
     }},
    {"version", 'V', nullptr, "show the version", nullptr,
     [](Options& o, const std::string&, std::string*) {
       o.version = true;
       return true;
     }},
};

const OptionEntry* findLong(const std::string& name) {
  for (const OptionEntry& entry : kOptions)
    if (entry.longName != nullptr && name == entry.longName) return &entry;
  return nullptr;
}

const OptionEntry* findShort(char c) {
  for (const OptionEntry& entry : kOptions)
    if (entry.longName != nullptr && entry.shortName == c) return &entry;
  return nullptr;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Checks a --batch name template: it must tell the lines apart, and every
// brace must open a placeholder the tool knows.
bool checkTemplate(const std::string& text, std::string* error) {
  bool varies = false;
  for (size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1)) {
    const size_t end = text.find('}', at);
    const std::string name = end == std::string::npos ? "" : text.substr(at + 1, end - at - 1);
    if (name != "n" && name != "msg") {
      *error =
          "--output: the template '" + text + "' has an unknown placeholder (only {n} and {msg})";
      return false;
    }
    varies = true;
  }
  if (!varies) {
    *error = "--output: with --batch the name '" + text +
             "' needs {n} (line number) or {msg} (the message), or every line would overwrite it";
    return false;
  }
  return true;
}

std::string upperName(Format f) {
  std::string name = formatExtension(f);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// Checks that only make sense once the whole command line is read.
bool finish(Options& o, std::string* error) {
  if (o.help || o.version) return true;
  if (!o.batch.empty() && o.hasMessage) {
    *error = "give a MESSAGE or --batch FILE, not both";
    return false;
  }
  if (o.batch.empty() && !o.hasMessage) {
    *error = "no message given";
    return false;
  }
  Format fromPath = Format::Wmf;
  const bool pathNames =
      !o.output.empty() && o.output != "-" && formatFromPath(o.output, &fromPath);
  if (o.formatGiven) {
    if (pathNames && fromPath != o.format) {
      *error = "--output '" + o.output + "' names a " + upperName(fromPath) +
               " file but --format is " + formatExtension(o.format);
      return false;
    }
  } else if (pathNames) {
    o.format = fromPath;
  } else if (!o.output.empty() && o.output != "-") {
    *error = "cannot tell the format from the name '" + o.output +
             "': end it in .wmf, .svg, .pdf or .png, or add --format";
    return false;
  }
  if (!formatAvailable(o.format)) {
    *error = upperName(o.format) +
             " output needs the native build's drawing devices; this build writes only WMF";
    return false;
  }
  if (o.plain && o.format != Format::Wmf) {
    *error = "--plain applies to WMF output only";
    return false;
  }
  if (!o.batch.empty()) {
    if (o.output == "-") {
      *error = "--batch writes one file a line; -o - (standard output) cannot take them";
      return false;
    }
    if (!o.output.empty() && !checkTemplate(o.output, error)) return false;
  }
  return true;
}

}  // namespace

bool parseColour(const std::string& text, bool allowTransparent, uint32_t* colourref) {
  static const struct {
    const char* name;
    uint32_t rgb;  // 0xRRGGBB
  } kNames[] = {
      {"black", 0x000000}, {"white", 0xFFFFFF},   {"red", 0xFF0000},     {"lime", 0x00FF00},
      {"green", 0x008000}, {"blue", 0x0000FF},    {"yellow", 0xFFFF00},  {"cyan", 0x00FFFF},
      {"aqua", 0x00FFFF},  {"magenta", 0xFF00FF}, {"fuchsia", 0xFF00FF}, {"gray", 0x808080},
      {"grey", 0x808080},  {"silver", 0xC0C0C0},  {"maroon", 0x800000},  {"olive", 0x808000},
      {"navy", 0x000080},  {"purple", 0x800080},  {"teal", 0x008080},    {"orange", 0xFFA500},
  };
  const std::string name = lower(text);
  uint32_t rgb = 0;
  bool found = false;
  if (name == "transparent") {
    if (!allowTransparent) return false;
    *colourref = 0xFFFFFFFF;
    return true;
  }
  if (!name.empty() && name[0] == '#' && (name.size() == 7 || name.size() == 4)) {
    if (name.find_first_not_of("0123456789abcdef", 1) != std::string::npos) return false;
    std::string hex = name.substr(1);
    if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
    rgb = static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
    found = true;
  }
  for (const auto& entry : kNames) {
    if (name == entry.name) {
      rgb = entry.rgb;
      found = true;
    }
  }
  if (!found) return false;
  // COLORREF keeps red in the low byte.
  *colourref = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
  return true;
}

bool parseRatio(const std::string& text, int32_t* tenths) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return parseInt32(text, tenths);
  // A ratio with at most one decimal, since the record holds tenths.
  const std::string whole = text.substr(0, dot), fraction = text.substr(dot + 1);
  if (whole.empty() || whole.find_first_not_of("0123456789") != std::string::npos ||
      fraction.size() > 1 || fraction.find_first_not_of("0123456789") != std::string::npos ||
      whole.size() > 6)
    return false;
  *tenths = std::atoi(whole.c_str()) * 10 + (fraction.empty() ? 0 : fraction[0] - '0');
  return true;
}

bool parseOrientation(const std::string& text, int32_t* quarterTurns) {
  static const struct {
    const char* text;
    int32_t turns;
  } kValues[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"90", 1}, {"180", 2}, {"270", 3}};
  for (const auto& v : kValues) {
    if (text == v.text) {
      *quarterTurns = v.turns;
      return true;
    }
  }
  return false;
}

bool parseFormatName(const std::string& text, Format* format) {
  static const Format kAll[] = {Format::Wmf, Format::Svg, Format::Pdf, Format::Png};
  for (Format f : kAll) {
    if (lower(text) == formatExtension(f)) {
      *format = f;
      return true;
    }
  }
  return false;
}

bool formatFromPath(const std::string& path, Format* format) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return parseFormatName(path.substr(dot + 1), format);
}

const char* formatExtension(Format format) {
  switch (format) {
    case Format::Wmf:
      return "wmf";
    case Format::Svg:
      return "svg";
    case Format::Pdf:
      return "pdf";
    case Format::Png:
      return "png";
  }
  return "wmf";
}

ParseResult parseCommandLine(int argc, const char* const* argv) {
  ParseResult result;
  Options& o = result.options;
  bool optionsEnded = false;
  auto positional = [&](const std::string& arg) {
    if (o.hasMessage) {
      result.error = "more than one message: '" + o.message + "' and '" + arg + "'";
      return false;
    }
    o.message = arg;
    o.hasMessage = true;
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      if (!positional(arg)) return result;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg.compare(0, 2, "--") == 0) {
      const size_t eq = arg.find('=');
      const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const OptionEntry* entry = findLong(name);
      if (entry == nullptr) {
        result.error = "unknown option '--" + name + "'";
        return result;
      }
      std::string value;
      if (entry->argName == nullptr) {
        if (eq != std::string::npos) {
          result.error = "option '--" + name + "' takes no value";
          return result;
        }
      } else if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        result.error = "option '--" + name + "' needs a value (" + entry->argName + ")";
        return result;
      }
      if (!entry->apply(o, value, &result.error)) return result;
      continue;
    }
    // A cluster of short options: -qb, -n40, -o file.
    for (size_t j = 1; j < arg.size(); ++j) {
      const OptionEntry* entry = findShort(arg[j]);
      if (entry == nullptr) {
        result.error = std::string("unknown option '-") + arg[j] + "'";
        return result;
      }
      if (entry->argName == nullptr) {
        if (!entry->apply(o, "", &result.error)) return result;
        continue;
      }
      std::string value;
      if (j + 1 < arg.size()) {
        value = arg.substr(j + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        result.error =
            std::string("option '-") + arg[j] + "' needs a value (" + entry->argName + ")";
        return result;
      }
      if (!entry->apply(o, value, &result.error)) return result;
      break;
    }
  }
  result.ok = finish(o, &result.error);
  return result;
}

std::string usageText() {
  std::ostringstream out;
  out << "Usage: codabar [OPTIONS] MESSAGE\n"
         "       codabar [OPTIONS] --batch FILE\n"
         "Draws a Codabar bar code as a Windows metafile (WMF), SVG, PDF or PNG picture.\n"
         "MESSAGE starts and ends with one of A, B, C, D and has 0-9 - $ : / . + between\n"
         "them, e.g. A40156B.  Lengths are in 0.01 mm, as in the library's record.\n";
  constexpr size_t kColumn = 28, kWidth = 79;
  for (const OptionEntry& entry : kOptions) {
    if (entry.longName == nullptr) {
      out << "\n" << entry.help << "\n";
      continue;
    }
    if (entry.help == nullptr) continue;  // a spelling listed with its twin
    std::string head = "  ";
    head += entry.shortName != 0 ? std::string("-") + entry.shortName + ", " : "    ";
    head += std::string("--") + entry.longName;
    if (entry.argName != nullptr) head += std::string("=") + entry.argName;
    std::string text = entry.help;
    if (entry.defaultText != nullptr) text += std::string(" [") + entry.defaultText + "]";
    // The description wraps at word boundaries in the second column; a long
    // option name gets a line of its own.
    std::string line = head;
    if (line.size() + 1 >= kColumn) {
      out << line << "\n";
      line.clear();
    }
    line.resize(kColumn, ' ');
    std::istringstream words(text);
    std::string word;
    bool empty = true;
    while (words >> word) {
      if (!empty && line.size() + 1 + word.size() > kWidth) {
        out << line << "\n";
        line.assign(kColumn, ' ');
        empty = true;
      }
      if (!empty) line += ' ';
      line += word;
      empty = false;
    }
    out << line << "\n";
  }
  out << "\nColours: #RRGGBB, #RGB, or black, white, red, lime, green, blue, yellow, cyan,\n"
         "magenta, gray, silver, maroon, olive, navy, purple, teal, orange.\n"
         "Exit status: 0 written, 1 some request refused or not written, 2 usage error.\n";
  return out.str();
}

std::vector<OptionDoc> optionTable() {
  std::vector<OptionDoc> table;
  for (const OptionEntry& e : kOptions)
    table.push_back({e.longName, e.shortName, e.argName, e.help, e.defaultText});
  return table;
}

std::string usageHint() { return "Try 'codabar --help' for the options."; }

std::string versionText() {
  return std::string("codabar ") + ZEP_TOOL_VERSION + " (ZEPCBR32 Codabar pictures)\n";
}

}  // namespace codabar
