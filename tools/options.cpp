// The parser that walks argv through the option table with getopt_long, the
// value parsers, and the usage text printed from the table.
#include "options.h"

#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "message.h"
#include "zepcbr32_units.h"

namespace codabar {
namespace {

// Every format the tool names, in the order --help lists them.
constexpr Format kFormats[] = {Format::Wmf, Format::Emf, Format::Svg, Format::Pdf,
                               Format::Eps, Format::Png, Format::Zpl};

// The formats this build writes, as "wmf, svg or pdf", by name or extension.
std::string writtenFormats(bool names) {
  std::vector<std::string> written;
  for (Format f : kFormats)
    if (formatAvailable(f)) written.push_back(names ? formatName(f) : formatExtension(f));
  std::string list;
  for (size_t i = 0; i < written.size(); ++i)
    list += (i == 0 ? "" : i + 1 == written.size() ? " or " : ", ") + written[i];
  return list;
}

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
  char why[256];
  if (ZepParseLength(text.c_str(), &parsed, why, sizeof why) != ZEPU_OK) {
    *error = dashed(spec) + ": " + why;
    return false;
  }
  if (low16 && (parsed < INT16_MIN || parsed > INT16_MAX)) {
    *error = dashed(spec) + ": " + text + " is out of range";
    return false;
  }
  *value = parsed;
  return true;
}

// Up to four comma-separated lengths, none negative; their count, 0 when
// one is wrong.
size_t lengthList(const OptionSpec& spec, const std::string& text, int32_t* values,
                  std::string* error) {
  size_t count = 0;
  for (size_t from = 0;;) {
    const size_t comma = text.find(',', from);
    if (count == 4) {
      *error = dashed(spec) + ": '" + text + "' has more than four lengths";
      return 0;
    }
    const std::string part = text.substr(from, comma - from);
    if (!lengthValue(spec, part, false, &values[count], error)) return 0;
    if (values[count] < 0) {
      *error = dashed(spec) + ": " + part + " is negative";
      return 0;
    }
    ++count;
    if (comma == std::string::npos) return count;
    from = comma + 1;
  }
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
  char why[256];
  if (ZepParseColour(text.c_str(), allowTransparent ? 1 : 0, colour, why, sizeof why) == ZEPU_OK)
    return true;
  *error = dashed(spec) + ": " + why;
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

// A value that may be anything but empty, such as a file name; whenEmpty
// is the error's text after the option's name.
bool textValue(const OptionSpec& spec, const std::string& text, const char* whenEmpty,
               std::string* value, std::string* error) {
  if (text.empty()) {
    *error = dashed(spec) + ": " + whenEmpty;
    return false;
  }
  *value = text;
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
    case OptionId::Ratio: {
      char why[256];
      if (ZepParseRatio(v.c_str(), &o.ratio, why, sizeof why) == ZEPU_OK) return true;
      *e = std::string("--ratio: ") + why;
      return false;
    }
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
    case OptionId::DataCheck:
      if (parseDataCheck(v, &o.dataCheck)) return true;
      *e = "--data-check: '" + v + "' is not one of luhn (or mod10), mod11, mod7";
      return false;
    case OptionId::VerifyDataCheck:
      o.verifyDataCheck = true;
      return true;
    case OptionId::Start:
    case OptionId::Stop: {
      // T, N, * and E are A, B, C and D as bars.
      const char* at = v.size() == 1 ? std::strchr("ABCDTN*Eabcdtne", v[0]) : nullptr;
      if (at == nullptr || v[0] == '\0') {
        *e = dashed(spec) + ": '" + v +
             "' is not a start/stop character (A, B, C, D, or T, N, *, E)";
        return false;
      }
      const char c = "ABCDABCDABCDABD"[at - "ABCDTN*Eabcdtne"];
      (spec.id == OptionId::Start ? o.start : o.stop) = c;
      return true;
    }
    case OptionId::Strict:
      o.strict = true;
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
      char why[256];
      if (ZepParseFontSize(v.c_str(), &points, why, sizeof why) != ZEPU_OK) {
        *e = std::string("--font-size: ") + why;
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
      return textValue(spec, v, "the encoding name is empty", &o.inputEncoding, e);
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
      return textValue(spec, v, "the file name is empty", &o.output, e);
    case OptionId::Format:
      if (!parseFormatName(v, &o.format)) {
        *e = "--format: '" + v + "' is not one of wmf, emf, svg, pdf, eps, png, zpl";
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
    case OptionId::Zpl:
      if (v != "graphic" && v != "native") {
        *e = "--zpl: '" + v + "' is not one of graphic, native";
        return false;
      }
      o.zplNative = v == "native";
      o.zplGiven = true;
      return true;
    case OptionId::Copies:
      if (!parseInt32(v, &o.copies) || o.copies < 1 || o.copies > 99999999) {
        *e = "--copies: '" + v + "' is not a number of copies from 1 to 99999999";
        return false;
      }
      o.zplGiven = true;
      return true;
    case OptionId::Label: {
      char why[256];
      if (ZepParsePaper(v.c_str(), &o.labelWidth, &o.labelLength, why, sizeof why) == ZEPU_OK) {
        o.zplGiven = true;
        return true;
      }
      *e = std::string("--label: ") + why;
      return false;
    }
    case OptionId::Verbose:
      o.verbose = true;
      return true;
    case OptionId::Quiet:
      o.quiet = true;
      return true;
    case OptionId::Batch:
      return textValue(spec, v, "the file name is empty", &o.batch, e);
    case OptionId::BatchFormat:
      if (lower(v) == "tab") {
        o.batchFormat = BatchFormat::Tab;
      } else if (lower(v) == "csv") {
        o.batchFormat = BatchFormat::Csv;
      } else {
        *e = "--batch-format: '" + v + "' is not tab or csv";
        return false;
      }
      o.batchFormatGiven = true;
      return true;
    case OptionId::Separator:
      if (v == "," || v == ";" || v == "\t" || v == "\\t" || lower(v) == "tab") {
        o.separator = v == "," || v == ";" ? v[0] : '\t';
        o.separatorGiven = true;
        return true;
      }
      *e = "--separator: '" + v + "' is not , or ; or tab";
      return false;
    case OptionId::Header:
      o.header = true;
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
      char why[256];
      o.paperGiven = true;
      if (ZepParsePaper(v.c_str(), &o.paperWidth, &o.paperHeight, why, sizeof why) == ZEPU_OK)
        return true;
      *e = std::string("--paper: ") + why;
      return false;
    }
    case OptionId::Margins: {
      int32_t sides[4] = {};
      const size_t count = lengthList(spec, v, sides, e);
      if (count == 0) return false;
      if (count == 3) {
        *e = "--margins: '" + v + "' has three lengths; give one, two or four";
        return false;
      }
      // One: every side; two: top and bottom, left and right; four: top,
      // right, bottom, left.
      o.marginsGiven = true;
      o.marginTop = sides[0];
      o.marginRight = count == 1 ? sides[0] : sides[1];
      o.marginBottom = count == 4 ? sides[2] : sides[0];
      o.marginLeft = count == 4 ? sides[3] : o.marginRight;
      return true;
    }
    case OptionId::Gap: {
      int32_t gaps[4] = {};
      const size_t count = lengthList(spec, v, gaps, e);
      if (count == 0) return false;
      if (count > 2) {
        *e = "--gap: '" + v + "' has " + std::to_string(count) +
             " lengths; give one, or two for between rows and between columns";
        return false;
      }
      o.gapGiven = true;
      o.gapDown = gaps[0];
      o.gapAcross = count == 2 ? gaps[1] : gaps[0];
      return true;
    }
    case OptionId::Pitch: {
      std::string across = v, down = v;
      splitPair(v, &across, &down);
      if (!lengthValue(spec, across, false, &o.pitchAcross, e) ||
          !lengthValue(spec, down, false, &o.pitchDown, e))
        return false;
      if (o.pitchAcross > 0 && o.pitchDown > 0) return true;
      *e = "--pitch: '" + v + "' is not above 0 both ways";
      return false;
    }
    case OptionId::Skip:
      if (parseInt32(v, &o.skip) && o.skip >= 0) return true;
      *e = "--skip: '" + v + "' is not a number of cells, 0 or more";
      return false;
    case OptionId::Stock:
      return textValue(spec, v, "the product name is empty ('--stock help' lists them)", &o.stock,
                       e);
    case OptionId::KeepGoing:
      o.keepGoing = true;
      return true;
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
    *error = "--sheet (or --stock) lays out the labels of a --batch FILE";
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
  if (!o.stock.empty() &&
      (o.sheetColumns > 0 || o.paperGiven || o.marginsGiven || o.gapGiven || o.pitchAcross > 0)) {
    *error = "--stock '" + o.stock +
             "' gives the page and its cells; leave out --sheet, --paper, --margins, --gap and "
             "--pitch";
    return false;
  }
  std::vector<SheetCell> cells;
  if (o.stock.empty() && !sheetCells(o, &cells, error)) return false;
  return true;
}

// Checks that only make sense once the whole command line is read.
bool finish(Options& o, std::string* error) {
  if (o.help || o.version || o.stock == "help") return true;
  if (!o.batch.empty() && o.hasMessage) {
    *error = "give a MESSAGE or --batch FILE, not both";
    return false;
  }
  if (o.batch.empty() && !o.hasMessage) {
    *error = "no message given";
    return false;
  }
  if (o.verifyDataCheck && o.dataCheck == DataCheck::None) {
    *error = "--verify-data-check checks the digit of a --data-check scheme: name one";
    return false;
  }
  // One of --start and --stop given: the other is the same character.
  if (o.start == 0) o.start = o.stop;
  if (o.stop == 0) o.stop = o.start;
  if (o.separatorGiven) {
    if (o.batchFormatGiven && o.batchFormat != BatchFormat::Csv) {
      *error = "--separator separates CSV fields; --batch-format is tab";
      return false;
    }
    o.batchFormat = BatchFormat::Csv;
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
  } else if (o.zplGiven) {
    o.format = Format::Zpl;  // --zpl, --copies and --label say ZPL
  } else if (!o.output.empty() && o.output != "-") {
    *error = "cannot tell the format from the name '" + o.output +
             "': end it in .wmf, .emf, .svg, .pdf, .eps, .png or .zpl, or add --format";
    return false;
  }
  const bool sheet = o.sheet();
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
  if (o.zplGiven && o.format != Format::Zpl) {
    *error = "--zpl, --copies and --label apply to ZPL output only (-f zpl)";
    return false;
  }
  // Thermal printers print 203 dots an inch unless told otherwise.
  if (o.format == Format::Zpl && !o.dpiGiven) o.dpiX = o.dpiY = 203;
  // A batch of ZPL is one print job, to one file or to standard output.
  if (!o.batch.empty() && !sheet && o.format != Format::Zpl) {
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
  for (Format f : kFormats) {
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
    case Format::Zpl:
      return "ZPL";
    case Format::Emf:
      return "EMF";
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
    case Format::Zpl:
      return "zpl";
    case Format::Emf:
      return "emf";
  }
  return "wmf";
}

std::string millimetres(double hundredths, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, hundredths / 100.0);
  return text;
}

bool sheetCells(const Options& o, std::vector<SheetCell>* cells, std::string* error) {
  const auto mm = [](double hundredths) { return millimetres(hundredths, 2); };
  cells->clear();
  if (!o.stockCells.empty()) {
    *cells = o.stockCells;
  } else {
    const int32_t cols = o.sheetColumns, rows = o.sheetRows;
    const std::string name = "--sheet " + std::to_string(cols) + "x" + std::to_string(rows);
    double width = 0, height = 0, across = 0, down = 0;
    if (o.pitchAcross > 0) {
      // By pitch: the first cell at the top and left margins, each cell the
      // pitch less the gap.
      across = o.pitchAcross;
      down = o.pitchDown;
      width = across - o.gapAcross;
      height = down - o.gapDown;
      const double right = o.marginLeft + (cols - 1) * across + width;
      const double bottom = o.marginTop + (rows - 1) * down + height;
      if (width <= 0 || height <= 0 || right > o.paperWidth || bottom > o.paperHeight) {
        *error = name + " at --pitch " + mm(o.pitchAcross) + "x" + mm(o.pitchDown) +
                 ": the cells reach to " + mm(right) + " x " + mm(bottom) + " mm, past the " +
                 mm(o.paperWidth) + " x " + mm(o.paperHeight) + " mm paper, or the gap fills them";
        return false;
      }
    } else {
      width = (static_cast<double>(o.paperWidth) - o.marginLeft - o.marginRight -
               (cols - 1.0) * o.gapAcross) /
              cols;
      height = (static_cast<double>(o.paperHeight) - o.marginTop - o.marginBottom -
                (rows - 1.0) * o.gapDown) /
               rows;
      across = width + o.gapAcross;
      down = height + o.gapDown;
      if (width <= 0 || height <= 0) {
        *error = name + ": the margins and gaps leave no room for the cells on the paper";
        return false;
      }
    }
    for (int32_t row = 0; row < rows; ++row)
      for (int32_t col = 0; col < cols; ++col)
        cells->push_back({o.marginLeft + col * across, o.marginTop + row * down, width, height});
  }
  if (static_cast<size_t>(o.skip) >= cells->size()) {
    *error = "--skip " + std::to_string(o.skip) + " leaves no cell of the first page, which has " +
             std::to_string(cells->size());
    return false;
  }
  return true;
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
      << "Draws Codabar bar code pictures: " << writtenFormats(true)
      << ".\nWMF is the Windows metafile that the library records.\n"
         "MESSAGE starts and ends with one of A, B, C, D and has 0-9 - $ : / . + between\n"
         "them, e.g. A40156B.\n"
         "A length LEN takes a unit: 0.33mm, 1in, 13mil, 10pt, 2cm; a bare whole number\n"
         "is in 0.01 mm, as in the library's record (2540 is one inch).\n"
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
    // Only the formats this build writes: codabar.exe writes WMF alone.
    if (entry.id == OptionId::Format) text = writtenFormats(false);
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
  for (int32_t i = 0; ZepColourName(i, nullptr) != nullptr; ++i) {
    const bool last = ZepColourName(i + 1, nullptr) == nullptr;
    const std::string word = std::string(ZepColourName(i, nullptr)) + (last ? "." : ",");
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
         "  codabar --start A --stop B --data-check luhn 2300600338259\n"
         "  codabar --batch books.txt --stock 'Avery L7160' --skip 5 -o labels.pdf\n";
  if (formatAvailable(Format::Zpl))
    out << "  codabar --batch books.txt -f zpl --dpi 300 -o - | lp -d zebra -o raw\n";
  out << "\nWarnings go to standard error and leave the exit status as it is (--quiet);\n"
         "the Codabar guidance they check is USS-Codabar, ANSI/AIM BC3-1995 (--strict).\n"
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
