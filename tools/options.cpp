// The parser that walks argv through the option table with getopt_long, the
// value parsers, and the usage text printed from the table.
#include "options.h"

#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace codabar {
namespace {

// The colour names the tool knows; --help lists them from here.
const struct {
  const char* name;
  uint32_t rgb;  // 0xRRGGBB
} kColourNames[] = {
    {"black", 0x000000}, {"white", 0xFFFFFF},   {"red", 0xFF0000},     {"lime", 0x00FF00},
    {"green", 0x008000}, {"blue", 0x0000FF},    {"yellow", 0xFFFF00},  {"cyan", 0x00FFFF},
    {"aqua", 0x00FFFF},  {"magenta", 0xFF00FF}, {"fuchsia", 0xFF00FF}, {"gray", 0x808080},
    {"grey", 0x808080},  {"silver", 0xC0C0C0},  {"maroon", 0x800000},  {"olive", 0x808000},
    {"navy", 0x000080},  {"purple", 0x800080},  {"teal", 0x008080},    {"orange", 0xFFA500},
};

// getopt_long's value for a table row: the short letter, or 256 + the row.
// Aliases share their twin's value, so an abbreviation of both is no
// ambiguity.
int optionValue(size_t row) {
  const OptionSpec& spec = kOptionTable[row];
  if (spec.shortName != 0) return static_cast<unsigned char>(spec.shortName);
  for (size_t first = 0; first < row; ++first)
    if (kOptionTable[first].id == spec.id && kOptionTable[first].longName != nullptr)
      return optionValue(first);
  return 256 + static_cast<int>(row);
}

const OptionSpec* specOfValue(int value) {
  for (size_t row = 0; row < std::size(kOptionTable); ++row)
    if (kOptionTable[row].longName != nullptr && optionValue(row) == value)
      return &kOptionTable[row];
  return nullptr;
}

bool parseInt32(const std::string& text, int32_t* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string dashed(const OptionSpec& spec) { return std::string("--") + spec.longName; }

// A length for a field of the record; fields counted through their low 16
// bits take only what fits there, so that no value wraps silently.
bool lengthValue(const OptionSpec& spec, const std::string& text, bool low16, int32_t* value,
                 std::string* error) {
  int32_t parsed = 0;
  if (!parseLength(text, &parsed)) {
    *error = dashed(spec) + ": '" + text +
             "' is not a length (a whole number of 0.01 mm, or a number with mm, in, mil or pt)";
    return false;
  }
  if (low16 && (parsed < INT16_MIN || parsed > INT16_MAX)) {
    *error = dashed(spec) + ": " + text + " is out of range";
    return false;
  }
  *value = parsed;
  return true;
}

bool wholeNumber(const OptionSpec& spec, const std::string& text, bool low16, int32_t* value,
                 std::string* error) {
  int32_t parsed = 0;
  if (!parseInt32(text, &parsed)) {
    *error = dashed(spec) + ": '" + text + "' is not a whole number";
    return false;
  }
  if (low16 && (parsed < INT16_MIN || parsed > INT16_MAX)) {
    *error = dashed(spec) + ": " + text + " is out of range";
    return false;
  }
  *value = parsed;
  return true;
}

bool colourValue(const OptionSpec& spec, const std::string& text, bool allowTransparent,
                 uint32_t* colour, std::string* error) {
  if (parseColour(text, allowTransparent, colour)) return true;
  *error = dashed(spec) + ": '" + text + "' is not a colour (#RRGGBB, #RGB or a name" +
           (allowTransparent ? " such as white, or transparent)" : " such as black or navy)");
  return false;
}

bool dpiValue(const OptionSpec& spec, const std::string& text, int32_t* dpi, std::string* error) {
  if (!wholeNumber(spec, text, false, dpi, error)) return false;
  if (*dpi < 1 || *dpi > 100000) {
    *error = dashed(spec) + ": " + text + " dots per inch is not a resolution";
    return false;
  }
  return true;
}

// Two parts joined by an x, such as 3x7 or 100mmx150mm.
bool splitPair(const std::string& text, std::string* first, std::string* second) {
  const size_t x = lower(text).find('x');
  if (x == std::string::npos || x == 0 || x + 1 == text.size()) return false;
  *first = text.substr(0, x);
  *second = text.substr(x + 1);
  return true;
}

bool applyOption(const OptionSpec& spec, const std::string& v, Options& o, std::string* e) {
  switch (spec.id) {
    case OptionId::Heading:
      return true;
    case OptionId::Narrow:
      return lengthValue(spec, v, true, &o.narrow, e);
    case OptionId::Ratio:
      if (parseRatio(v, &o.ratio)) return true;
      *e = "--ratio: '" + v + "' is neither a ratio such as 2.5 nor tenths such as 25";
      return false;
    case OptionId::Reduce:
      return wholeNumber(spec, v, true, &o.reduce, e);
    case OptionId::Height:
      return lengthValue(spec, v, false, &o.height, e);
    case OptionId::Check:
      o.flags |= CBF_CHECKCHAR;
      return true;
    case OptionId::ShowCheck:
      o.flags |= CBF_SHOWCHECK;
      return true;
    case OptionId::QuietZone:
      o.flags |= CBF_QUIETZONE;
      return true;
    case OptionId::Bearer:
      o.flags |= CBF_BEARER;
      return true;
    case OptionId::Orient:
      if (parseOrientation(v, &o.orientation)) return true;
      *e = "--orient: '" + v + "' is not 0 to 3 or 0, 90, 180, 270";
      return false;
    case OptionId::BarColour:
      return colourValue(spec, v, false, &o.barColour, e);
    case OptionId::Background:
      return colourValue(spec, v, true, &o.backColour, e);
    case OptionId::Caption:
      o.caption = v;
      o.hasCaption = true;
      return true;
    case OptionId::CaptionBelow:
      o.flags |= CBF_CAPTIONBELOW;
      return true;
    case OptionId::NoText:
      o.flags |= CBF_NOTEXT;
      return true;
    case OptionId::TextAbove:
      o.flags |= CBF_TEXTABOVE;
      return true;
    case OptionId::Font:
      o.font = v;
      o.fontGiven = true;
      return true;
    case OptionId::FontSize: {
      int32_t points = 0;
      if (!parseLengthIn(v, 2540, 72, &points)) {
        *e = "--font-size: '" + v +
             "' is not a size (a whole number of points, or a number with pt, mm, in or mil)";
        return false;
      }
      if (points < INT16_MIN || points > INT16_MAX) {
        *e = "--font-size: " + v + " is out of range";
        return false;
      }
      o.points = points;
      return true;
    }
    case OptionId::AutoFont:
      o.flags |= CBF_AUTOFONT;
      return true;
    case OptionId::Bold:
      o.flags |= CBF_BOLD;
      return true;
    case OptionId::Italic:
      o.flags |= CBF_ITALIC;
      return true;
    case OptionId::Underline:
      o.flags |= CBF_UNDERLINE;
      return true;
    case OptionId::Strikeout:
      o.flags |= CBF_STRIKEOUT;
      return true;
    case OptionId::TextColour:
      return colourValue(spec, v, false, &o.textColour, e);
    case OptionId::InputEncoding:
      if (v.empty()) {
        *e = "--input-encoding: the encoding name is empty";
        return false;
      }
      o.inputEncoding = v;
      return true;
    case OptionId::Dpi:
      if (!dpiValue(spec, v, &o.dpiX, e)) return false;
      o.dpiY = o.dpiX;
      o.dpiGiven = true;
      return true;
    case OptionId::DpiY:
      if (!dpiValue(spec, v, &o.dpiY, e)) return false;
      o.dpiGiven = true;
      return true;
    case OptionId::NoSnap:
      o.noSnap = true;
      return true;
    case OptionId::Output:
      if (v.empty()) {
        *e = "--output: the file name is empty";
        return false;
      }
      o.output = v;
      return true;
    case OptionId::Format:
      if (!parseFormatName(v, &o.format)) {
        *e = "--format: '" + v + "' is not one of wmf, svg, pdf, eps, png";
        return false;
      }
      o.formatGiven = true;
      return true;
    case OptionId::SvgText:
      if (v != "text" && v != "outlines") {
        *e = "--svg-text: '" + v + "' is not one of text, outlines";
        return false;
      }
      o.svgOutlines = v == "outlines";
      return true;
    case OptionId::Plain:
      o.plain = true;
      return true;
    case OptionId::Verbose:
      o.verbose = true;
      return true;
    case OptionId::Quiet:
      o.quiet = true;
      return true;
    case OptionId::Batch:
      if (v.empty()) {
        *e = "--batch: the file name is empty";
        return false;
      }
      o.batch = v;
      return true;
    case OptionId::BatchFormat:
      if (lower(v) == "tab") {
        o.batchFormat = BatchFormat::Tab;
      } else if (lower(v) == "csv") {
        o.batchFormat = BatchFormat::Csv;
      } else {
        *e = "--batch-format: '" + v + "' is not tab or csv";
        return false;
      }
      return true;
    case OptionId::Jobs: {
      int32_t jobs = 0;
      if (!parseInt32(v, &jobs) || jobs < 1 || jobs > 1024) {
        *e = "--jobs: '" + v + "' is not a number from 1 to 1024";
        return false;
      }
      o.jobs = jobs;
      return true;
    }
    case OptionId::NoProgress:
      o.progress = false;
      return true;
    case OptionId::Sheet: {
      std::string cols, rows;
      if (!splitPair(v, &cols, &rows) || !parseInt32(cols, &o.sheetColumns) ||
          !parseInt32(rows, &o.sheetRows) || o.sheetColumns < 1 || o.sheetRows < 1 ||
          o.sheetColumns > 100 || o.sheetRows > 100) {
        *e = "--sheet: '" + v + "' is not COLSxROWS with 1 to 100 each, e.g. 3x7";
        return false;
      }
      return true;
    }
    case OptionId::Paper: {
      const std::string name = lower(v);
      std::string width, height;
      if (name == "a4") {
        o.paperWidth = 21000;
        o.paperHeight = 29700;
      } else if (name == "letter") {
        o.paperWidth = 21590;   // 8.5 in
        o.paperHeight = 27940;  // 11 in
      } else if (!splitPair(v, &width, &height) || !parseLength(width, &o.paperWidth) ||
                 !parseLength(height, &o.paperHeight) || o.paperWidth < 1 || o.paperHeight < 1) {
        *e = "--paper: '" + v + "' is not a4, letter or WIDTHxHEIGHT such as 100mmx150mm";
        return false;
      }
      return true;
    }
    case OptionId::Margins:
      if (!lengthValue(spec, v, false, &o.margins, e)) return false;
      if (o.margins >= 0) return true;
      *e = "--margins: " + v + " is negative";
      return false;
    case OptionId::Gap:
      if (!lengthValue(spec, v, false, &o.gap, e)) return false;
      if (o.gap >= 0) return true;
      *e = "--gap: " + v + " is negative";
      return false;
    case OptionId::Help:
      o.help = true;
      return true;
    case OptionId::Version:
      o.version = true;
      return true;
  }
  return false;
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

// The sheet must leave room for its cells.
bool checkSheet(Options& o, std::string* error) {
  if (o.batch.empty()) {
    *error = "--sheet lays out the labels of a --batch FILE";
    return false;
  }
  if (o.output == "-") {
    *error = "--sheet writes a PDF file; -o - (standard output) is not one";
    return false;
  }
  if (!o.formatGiven && o.output.empty()) o.format = Format::Pdf;
  if (o.format != Format::Pdf) {
    *error = std::string("--sheet lays labels on the pages of a PDF; this output is ") +
             formatName(o.format);
    return false;
  }
  const int64_t across =
      int64_t{o.paperWidth} - 2 * int64_t{o.margins} - int64_t{o.sheetColumns - 1} * o.gap;
  const int64_t down =
      int64_t{o.paperHeight} - 2 * int64_t{o.margins} - int64_t{o.sheetRows - 1} * o.gap;
  if (across <= 0 || down <= 0) {
    *error = "--sheet " + std::to_string(o.sheetColumns) + "x" + std::to_string(o.sheetRows) +
             ": the margins and gaps leave no room for the cells on the paper";
    return false;
  }
  return true;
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
      *error = "--output '" + o.output + "' names a " + std::string(formatName(fromPath)) +
               " file but --format is " + formatExtension(o.format);
      return false;
    }
  } else if (pathNames) {
    o.format = fromPath;
  } else if (!o.output.empty() && o.output != "-") {
    *error = "cannot tell the format from the name '" + o.output +
             "': end it in .wmf, .svg, .pdf, .eps or .png, or add --format";
    return false;
  }
  const bool sheet = o.sheetColumns > 0;
  if (sheet && !checkSheet(o, error)) return false;
  if (!formatAvailable(o.format)) {
    *error = std::string(formatName(o.format)) +
             " output needs the native build's drawing devices; this build writes only WMF";
    return false;
  }
  if (o.plain && o.format != Format::Wmf) {
    *error = "--plain applies to WMF output only";
    return false;
  }
  if (!o.batch.empty() && !sheet) {
    if (o.output == "-") {
      *error = "--batch writes one file a line; -o - (standard output) cannot take them";
      return false;
    }
    if (!o.output.empty() && !checkTemplate(o.output, error)) return false;
  }
  return true;
}

// The long option that an argument such as --nar=5 names, for messages.
std::string longNameOf(const char* arg) {
  std::string name = arg + 2;
  return name.substr(0, name.find('='));
}

// Every long option that begins with prefix.
std::vector<std::string> matchesOf(const std::string& prefix) {
  std::vector<std::string> names;
  for (const OptionSpec& spec : kOptionTable)
    if (spec.longName != nullptr && std::strncmp(spec.longName, prefix.c_str(), prefix.size()) == 0)
      names.push_back(std::string("--") + spec.longName);
  return names;
}

// Why getopt_long refused the argument before argv[optind]; what it
// returned and optopt tell the cases apart.
std::string refusal(int returned, int optionOpt, const char* arg) {
  const bool isLong = std::strncmp(arg, "--", 2) == 0;
  const OptionSpec* spec = optionOpt != 0 ? specOfValue(optionOpt) : nullptr;
  if (!isLong) {
    const std::string shown = std::string("-") + static_cast<char>(optionOpt);
    if (returned == ':' && spec != nullptr)
      return "option '" + shown + "' needs a value (" + spec->argName + ")";
    return "unknown option '" + shown + "'";
  }
  const std::string name = longNameOf(arg);
  if (spec == nullptr) {
    const std::vector<std::string> names = matchesOf(name);
    if (names.size() < 2) return "unknown option '--" + name + "'";
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return "option '--" + name + "' is ambiguous: " + list;
  }
  if (returned == ':')
    return "option '" + dashed(*spec) + "' needs a value (" + spec->argName + ")";
  return "option '" + dashed(*spec) + "' takes no value";
}

}  // namespace

bool parseColour(const std::string& text, bool allowTransparent, uint32_t* colourref) {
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
  for (const auto& entry : kColourNames) {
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

bool parseLength(const std::string& text, int32_t* hundredthsMm) {
  return parseLengthIn(text, 1, 1, hundredthsMm);
}

bool parseLengthIn(const std::string& text, int64_t targetNumerator, int64_t targetDenominator,
                   int32_t* value) {
  // Each unit as a fraction of 0.01 mm: 1 mm = 100, 1 in = 2540,
  // 1 mil = 2.54, 1 pt = 2540 / 72.
  static const struct {
    const char* suffix;
    int64_t numerator, denominator;
  } kUnits[] = {{"mm", 100, 1}, {"in", 2540, 1}, {"mil", 254, 100}, {"pt", 2540, 72}};
  const std::string t = lower(text);
  const size_t digitsEnd = t.find_first_not_of("+-0123456789.");
  const std::string number = t.substr(0, digitsEnd);
  const std::string unit = digitsEnd == std::string::npos ? "" : t.substr(digitsEnd);
  int64_t numerator = 1, denominator = 1;
  bool known = unit.empty();
  for (const auto& u : kUnits) {
    if (unit == u.suffix) {
      numerator = u.numerator;
      denominator = u.denominator;
      known = true;
    }
  }
  if (!known) return false;
  // The number as mantissa / 10^decimals, read exactly: no binary fraction
  // stands between the text and the one rounding below.
  size_t at = 0;
  bool negative = false;
  if (at < number.size() && (number[at] == '+' || number[at] == '-'))
    negative = number[at++] == '-';
  int64_t mantissa = 0;
  int digits = 0, decimals = 0;
  bool dot = false;
  for (; at < number.size(); ++at) {
    const char c = number[at];
    if (c == '.') {
      if (dot) return false;
      dot = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    if (++digits > 12) return false;
    mantissa = mantissa * 10 + (c - '0');
    if (dot) ++decimals;
  }
  if (digits == 0) return false;
  // A bare number counts whole target units, as the record does.
  if (unit.empty() && dot) return false;
  if (unit.empty()) {
    numerator = targetNumerator;
    denominator = targetDenominator;
  }
  for (int i = 0; i < decimals; ++i) denominator *= 10;
  // value = number x unit / target, rounded once.
  numerator *= targetDenominator;
  denominator *= targetNumerator;
  const int64_t product = mantissa * numerator;
  int64_t quotient = product / denominator;
  const int64_t twiceRest = 2 * (product % denominator);
  if (twiceRest > denominator || (twiceRest == denominator && quotient % 2 != 0)) ++quotient;
  if (negative) quotient = -quotient;
  if (quotient < INT32_MIN || quotient > INT32_MAX) return false;
  *value = static_cast<int32_t>(quotient);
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
  static const Format kAll[] = {Format::Wmf, Format::Svg, Format::Pdf, Format::Eps, Format::Png};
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

const char* formatName(Format format) {
  switch (format) {
    case Format::Wmf:
      return "WMF";
    case Format::Svg:
      return "SVG";
    case Format::Pdf:
      return "PDF";
    case Format::Png:
      return "PNG";
    case Format::Eps:
      return "EPS";
  }
  return "WMF";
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
    case Format::Eps:
      return "eps";
  }
  return "wmf";
}

ParseResult parseCommandLine(int argc, const char* const* argv) {
  ParseResult result;
  Options& o = result.options;

  std::vector<option> longOptions;
  std::string shortOptions = ":";  // a missing value is reported as ':'
  for (size_t row = 0; row < std::size(kOptionTable); ++row) {
    const OptionSpec& spec = kOptionTable[row];
    if (spec.longName == nullptr) continue;
    longOptions.push_back({spec.longName, spec.argName != nullptr ? required_argument : no_argument,
                           nullptr, optionValue(row)});
    if (spec.shortName != 0) {
      shortOptions += spec.shortName;
      if (spec.argName != nullptr) shortOptions += ':';
    }
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  // getopt_long permutes its argument vector, so it works on a copy.
  std::vector<std::string> copies(argv, argv + argc);
  std::vector<char*> args;
  for (std::string& a : copies) args.push_back(a.data());
  args.push_back(nullptr);

  opterr = 0;  // the tool words its own messages
  optind = 0;  // a fresh scan, also when called again
  for (;;) {
    const int c = getopt_long(argc, args.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (c == -1) break;
    if (c == '?' || c == ':') {
      result.error = refusal(c, optopt, args[optind - 1]);
      return result;
    }
    const OptionSpec* spec = specOfValue(c);
    if (spec == nullptr || !applyOption(*spec, optarg != nullptr ? optarg : "", o, &result.error))
      return result;
  }
  for (int i = optind; i < argc; ++i) {
    if (o.hasMessage) {
      result.error = "more than one message: '" + o.message + "' and '" + args[i] + "'";
      return result;
    }
    o.message = args[i];
    o.hasMessage = true;
  }
  result.ok = finish(o, &result.error);
  return result;
}

std::string usageText() {
  std::ostringstream out;
  out << "Usage: codabar [OPTIONS] MESSAGE\n"
         "       codabar [OPTIONS] --batch FILE\n"
         "       codabar [OPTIONS] --batch FILE --sheet COLSxROWS -o labels.pdf\n"
         "Draws a Codabar bar code as a Windows metafile (WMF), SVG, PDF, EPS or PNG\n"
         "picture.\n"
         "MESSAGE starts and ends with one of A, B, C, D and has 0-9 - $ : / . + between\n"
         "them, e.g. A40156B.\n"
         "A length LEN takes a unit: 0.33mm, 1in, 13mil, 10pt; a bare whole number is in\n"
         "0.01 mm, as in the library's record (2540 is one inch).\n"
         "Long options may be abbreviated while the abbreviation is unambiguous.\n";
  constexpr size_t kColumn = 28, kWidth = 79;
  for (const OptionSpec& entry : kOptionTable) {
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
  // The colour names, wrapped like the descriptions.
  std::string line = "Colours: #RRGGBB, #RGB, or";
  for (const auto& entry : kColourNames) {
    const bool last = &entry == std::end(kColourNames) - 1;
    const std::string word = std::string(entry.name) + (last ? "." : ",");
    if (line.size() + 1 + word.size() > kWidth) {
      out << "\n" << line;
      line = word;
    } else {
      line += " " + word;
    }
  }
  out << "\n" << line << "\n";
  out << "\nExamples:\n"
         "  codabar -o card.png -H 15mm -n 13mil -c \"City Library\" A40156B\n"
         "  codabar --batch members.csv --batch-format=csv -o 'cards/{n}.svg'\n"
         "  codabar --batch list.txt --sheet 3x7 --paper a4 --margins 8mm --gap 2mm \\\n"
         "          -o labels.pdf\n"
         "\nWarnings go to standard error and leave the exit status as it is (--quiet).\n"
         "Exit status: 0 written, 1 some request refused or not written, 2 usage error.\n";
  return out.str();
}

std::vector<OptionDoc> optionTable() {
  std::vector<OptionDoc> table;
  for (const OptionSpec& e : kOptionTable)
    table.push_back({e.longName, e.shortName, e.argName, e.help, e.defaultText});
  return table;
}

std::string usageHint() { return "Try 'codabar --help' for the options."; }

std::string versionText() {
  return std::string("codabar ") + ZEP_TOOL_VERSION + " (ZEPCBR32 Codabar pictures)\n";
}

}  // namespace codabar
