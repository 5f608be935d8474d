// The command line of `codabar`: one options struct filled by one parser,
// and the usage text, which is made from the same option table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform.h"

namespace codabar {

// Everything the command line can say.  The picture fields are in the
// record's units (0.01 mm, percent, tenths, points) with the record's
// defaults, so a value passes into BARCODEPARAMS unchanged.
struct Options {
  // The request.
  std::string message;
  bool hasMessage = false;
  std::string caption;
  bool hasCaption = false;
  int32_t narrow = 33;             // 0.01 mm
  int32_t ratio = 25;              // tenths
  int32_t reduce = 0;              // percent of the narrow width
  int32_t height = 2540;           // 0.01 mm
  uint32_t barColour = 0x000000;   // COLORREF, 0x00BBGGRR
  uint32_t backColour = 0xFFFFFF;  // 0xFFFFFFFF: transparent
  uint32_t textColour = 0x000000;
  std::string font = "Arial";
  int32_t points = 10;
  int32_t orientation = 0;  // quarter turns clockwise
  uint32_t flags = 0;       // CBF_* bits, CBF_PLACEABLE and CBF_DEVICESNAP excepted
  bool plain = false;       // WMF without the placeable header
  int32_t dpiX = 300;
  int32_t dpiY = 300;
  bool dpiGiven = false;  // --dpi or --dpi-y on the command line
  bool noSnap = false;

  // The output.
  std::string output;  // path, name template, "-" or empty (derived)
  bool formatGiven = false;
  Format format = Format::Wmf;
  std::string batch;  // file of messages, "-" for standard input, empty: none
  int jobs = 0;       // 0: one per core
  bool verbose = false;
  bool progress = true;  // only drawn when standard error is a terminal

  bool help = false;
  bool version = false;

  // Device snapping applies to this output format.
  bool snaps(Format f) const { return !noSnap && (f == Format::Png || dpiGiven); }
};

struct ParseResult {
  bool ok = false;
  std::string error;  // what was wrong, without the program name
  Options options;
};

// Parses argv[1..argc-1].  Never exits and never prints.
ParseResult parseCommandLine(int argc, const char* const* argv);

// The text of --help: every option with its default.
std::string usageText();
// One line telling where to find --help, for usage errors.
std::string usageHint();
std::string versionText();

// One row of the option table, for the man page and completion generator:
// a heading when longName is null (its text in help), a spelling listed with
// its twin when help is null.
struct OptionDoc {
  const char* longName;
  char shortName;       // 0: none
  const char* argName;  // nullptr: a switch
  const char* help;
  const char* defaultText;  // nullptr: none shown
};
std::vector<OptionDoc> optionTable();

// Parsers of single option values, exposed for the tests.
bool parseColour(const std::string& text, bool allowTransparent, uint32_t* colourref);
bool parseRatio(const std::string& text, int32_t* tenths);
bool parseOrientation(const std::string& text, int32_t* quarterTurns);
bool parseFormatName(const std::string& text, Format* format);
// The format a file name's extension names; false when it names none.
bool formatFromPath(const std::string& path, Format* format);
const char* formatExtension(Format format);

}  // namespace codabar
