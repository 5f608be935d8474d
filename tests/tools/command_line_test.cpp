// The command line: good and bad invocations, their exit status and what
// the tool tells the user; the help text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace zeptest {
namespace {

struct CommandCase {
  std::vector<std::string> args;
  int status;
  const char* says;  // a fragment of standard error
  const char* why;
};

const std::string k101(101, '1');

// Runs every row in a fresh folder; a refused or bad command writes nothing.
void runCases(const std::vector<CommandCase>& cases) {
  for (const CommandCase& row : cases) {
    SCOPED_TRACE(row.why);
    TempDir dir;
    const ToolRun run = runTool(row.args, dir.path().string());
    EXPECT_EQ(run.status, row.status) << run.err;
    EXPECT_NE(run.err.find(row.says), std::string::npos) << "stderr: " << run.err;
    if (row.status != 0) {
      EXPECT_TRUE(listFolder(dir.path()).empty()) << "a file was left behind";
    }
  }
}

TEST(CommandLine, UsageErrorsExitWithTwo) {
  runCases({
      {{}, 2, "no message given", "nothing to draw"},
      {{"--bogus", "A1B"}, 2, "unknown option '--bogus'", "unknown long option"},
      {{"-Z", "A1B"}, 2, "unknown option '-Z'", "unknown short option"},
      {{"A1B", "--narrow"}, 2, "'--narrow' needs a value", "value missing at the end"},
      {{"-n"}, 2, "'-n' needs a value", "short option without its value"},
      {{"--narrow=abc", "A1B"}, 2, "'abc' is not a length", "not a number"},
      {{"--narrow", "3.5", "A1B"}, 2, "'3.5' is not a length", "a fraction of 0.01 mm, bare"},
      {{"--narrow", "3furlong", "A1B"}, 2, "'3furlong' is not a length", "an unknown unit"},
      {{"--reduce", "2.5", "A1B"}, 2, "'2.5' is not a whole number", "percent takes no fraction"},
      {{"--narrow", "70000", "A1B"}, 2, "out of range", "would wrap in the 16-bit field"},
      {{"--height", "99999999999", "A1B"}, 2, "is not a length", "beyond 32 bits"},
      {{"--height", "1000000in", "A1B"}, 2, "is not a length", "beyond 32 bits once converted"},
      {{"--ratio", "2.55", "A1B"}, 2, "neither a ratio", "the record holds tenths only"},
      {{"--orient", "45", "A1B"}, 2, "is not 0 to 3 or 0, 90, 180, 270", "no such turn"},
      {{"--bar-colour", "chartreuse", "A1B"}, 2, "is not a colour", "unknown colour name"},
      {{"--bar-colour", "#12345", "A1B"}, 2, "is not a colour", "five hex digits"},
      {{"--bar-colour", "transparent", "A1B"}, 2, "is not a colour", "only the ground may vanish"},
      {{"--dpi", "0", "A1B"}, 2, "is not a resolution", "no resolution at all"},
      {{"A1B", "B2C"}, 2, "more than one message", "two messages"},
      {{"--format", "gif", "A1B"},
       2,
       "'gif' is not one of wmf, emf, svg, pdf, eps, png",
       "unknown format"},
      {{"-o", "x.png", "--format", "svg", "A1B"},
       2,
       "names a PNG file but --format is svg",
       "extension and format disagree"},
      {{"-o", "x.txt", "A1B"}, 2, "cannot tell the format", "unknown extension"},
      {{"--plain", "-o", "x.png", "A1B"}, 2, "--plain applies to WMF", "plain is a WMF choice"},
      {{"--no-text=yes", "A1B"}, 2, "takes no value", "a switch with a value"},
      {{"--font", std::string(32, 'F'), "A1B"}, 2, "longer than 31 bytes", "face too long"},
      {{"--batch", "list.txt", "A1B"}, 2, "not both", "batch and a message"},
      {{"--batch", "list.txt", "-o", "-"}, 2, "cannot take them", "a batch to standard output"},
      {{"--batch", "list.txt", "-o", "same.wmf"}, 2, "needs {n}", "every line the same name"},
      {{"--batch", "list.txt", "-o", "{x}.wmf"}, 2, "unknown placeholder", "bad placeholder"},
      {{"--batch", "missing.txt"}, 2, "cannot read the batch file 'missing.txt'", "no such file"},
      {{"--jobs", "0", "A1B"}, 2, "not a number from 1 to 1024", "no workers"},
      {{"--output=", "A1B"}, 2, "--output: the file name is empty", "no file to write"},
      {{"--batch="}, 2, "--batch: the file name is empty", "no batch file to read"},
      {{"--input-encoding=", "A1B"},
       2,
       "--input-encoding: the encoding name is empty",
       "no encoding to read with"},
      {{"--stock=", "A1B"},
       2,
       "--stock: the product name is empty ('--stock help' lists them)",
       "no stock to look up"},
  });
}

// The library returns only a number; each row checks that the tool names
// the cause and the option to change.
TEST(CommandLine, RefusedRequestsExitWithOneAndSayWhy) {
  runCases({
      {{"A1E1B"},
       1,
       "codabar: 'A1E1B': 'E' at position 3 is not a Codabar character (0-9 - $ : / . + and A-D "
       "as start/stop)\n",
       "the example of a bad character"},
      {{"a1e1b"}, 1, "'e' at position 3 is not a Codabar character", "the byte as typed"},
      {{"A1 1B"}, 1, "' ' (a space) at position 3 is not a Codabar", "a space is a bad character"},
      {{"1234B"},
       1,
       "the first character, '1' at position 1, is not a start character",
       "no start"},
      {{"A1234"}, 1, "the last character, '4' at position 5, is not a stop character", "no stop"},
      {{"A1C1B"}, 1, "'C' at position 3 is a start/stop character", "stop character inside"},
      {{"--check", "A"},
       1,
       "a message of one character takes no check character (--check)",
       "one character"},
      {{""}, 1, "'': the message is empty", "empty message"},
      {{"A" + k101 + "B"}, 1, "longer than 100 characters", "message too long"},
      {{"-c", k101, "A1B"}, 1, "--caption is longer than 100 bytes", "caption too long"},
      {{"--narrow", "501", "A1B"}, 1, "--narrow 501 is outside 1 to 500", "narrow too wide"},
      {{"--narrow", "-1", "A1B"}, 1, "--narrow -1 is outside 1 to 500", "narrow negative"},
      {{"--ratio", "31", "A1B"}, 1, "--ratio 3.1 is outside 2.0 to 3.0", "ratio in tenths"},
      {{"--ratio", "1.9", "A1B"}, 1, "--ratio 1.9 is outside 2.0 to 3.0", "ratio as a ratio"},
      {{"--reduce", "100", "A1B"}, 1, "--reduce 100 is outside -99 to 99", "reduction"},
      {{"--height", "99", "A1B"}, 1, "--height 99 is outside 100 to 20000", "bars too short"},
      {{"--font-size", "1001", "A1B"}, 1, "--font-size 1001 is above 1000", "font too large"},
      {{"--dpi", "71", "A1B"}, 1, "snapping needs 72 dpi or more; raise --dpi", "low resolution"},
      {{"--dpi", "600", "--dpi-y", "50", "--orient", "90", "A1B"},
       1,
       "at 50 dpi",
       "turned symbols snap at the vertical resolution"},
      // A and B take 5 narrow and 3 wide elements, a digit 6 and 2: with
      // n 500 and w 1250, A11111B is 2 x 6250 + 5 x 5500 = 40000 long.
      {{"--narrow", "500", "A11111B"},
       1,
       "400.00 mm long, more than the 327.64 mm",
       "symbol too long"},
      // 80 digits at 80000 dpi and 200 mm high: about 2.4e11 pixels, which
      // once drew for minutes; refused at once by the pixel cap.
      {{"--dpi", "80000", "-H", "20000", "-o", "big.png", "A" + std::string(80, '1') + "B"},
       1,
       "(more than 268,435,456 pixels, or 1,048,576 a side); lower --dpi",
       "more pixels than a picture may have"},
      // 1000 points are 35280 units of text height, above 32767 with any bars.
      {{"--strict", "-n", "0.1mm", "-q", "A123B"},
       1,
       "'A123B': refused (--strict): the narrow element of 0.10 mm",
       "strict refuses what the guidance warns of"},
      {{"--strict", "A123B"}, 1, "no quiet zone of its own", "strict asks for a quiet zone"},
      {{"--font-size", "1000", "A1B"},
       1,
       "tall (bars plus text lines), more than the 327.67 mm",
       "picture too tall"},
  });
}

TEST(CommandLine, HelpListsEveryOptionWithItsDefault) {
  TempDir dir;
  const ToolRun run = runTool({"--help"}, dir.path().string());
  EXPECT_EQ(run.status, 0);
  const char* const expected[] = {"--narrow=LEN",   "[33 = 0.33mm]",
                                  "--ratio=R",      "[2.5]",
                                  "--reduce=P",     "[0]",
                                  "--height=LEN",   "[2540 = 1in]",
                                  "--bar-colour",   "[black]",
                                  "--background",   "[white]",
                                  "--text-colour",  "--font=FACE",
                                  "[Arial]",        "--font-size=PT",
                                  "[10]",           "--bold",
                                  "--italic",       "--underline",
                                  "--strikeout",    "--auto-font",
                                  "--text-above",   "--no-text",
                                  "--caption=TEXT", "--caption-below",
                                  "--quiet-zone",   "--bearer",
                                  "--check",        "--show-check",
                                  "--orient=TURN",  "--dpi=N",
                                  "--dpi-y=N",      "--no-snap",
                                  "--output=PATH",  "--format=FORMAT",
                                  "--plain",        "--batch=FILE",
                                  "--jobs=N",       "--version"};
  for (const char* text : expected) EXPECT_NE(run.out.find(text), std::string::npos) << text;
  // The bounds the tool lives within, as the render calls hold them.
  std::string help = run.out;
  for (size_t at; (at = help.find("\n ")) != std::string::npos;) {
    size_t end = at + 1;
    while (end < help.size() && help[end] == ' ') ++end;
    help.replace(at, end - at, " ");
  }
  EXPECT_NE(help.find("at most 268,435,456 pixels"), std::string::npos) << "the pixel cap";
  EXPECT_NE(help.find("at most one per core and one per 64 MB of free memory"), std::string::npos)
      << "the bound of --jobs";
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

TEST(CommandLine, VersionAndShortOptionClusters) {
  TempDir dir;
  const ToolRun version = runTool({"--version"}, dir.path().string());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("codabar ", 0), 0u);
  // -qb is -q -b; -n40 is --narrow 40; the name comes from the message.
  const ToolRun run = runTool({"-qbn40", "-t", "270", "A1/2B"}, dir.path().string());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"A1_2B.wmf"});
}

// The message as typed against the one the record gets: each row draws the
// same bytes as the message written out, check digits worked by hand from
// each scheme's published examples.
TEST(CommandLine, StartStopAndDataChecks) {
  const struct {
    std::vector<std::string> args;
    const char* same;  // the message written out
    const char* why;
  } cases[] = {
      {{"--start", "A", "--stop", "B", "--data-check", "luhn", "2300600338259"},
       "A23006003382595B",
       "a library item number, its Luhn digit 5"},
      {{"--start", "A", "--data-check", "luhn", "--verify-data-check", "23006003382595"},
       "A23006003382595A",
       "verified, nothing added; --stop as --start"},
      {{"--data-check", "luhn", "A7992739871B"}, "A79927398713B", "ISO/IEC 7812's example: 3"},
      {{"--data-check", "mod10", "A61248B"}, "A612481B", "IBM's modulus 10 example: 1"},
      {{"--data-check", "luhn", "A12-34B"}, "A12-344B", "only the digits count: 1234 gives 4"},
      {{"--data-check", "mod11", "A13739B"}, "A137391B", "IBM's modulus 11 example: 1"},
      {{"--data-check", "mod7", "A1234567B"}, "A12345675B", "an air waybill serial: 5"},
      {{"--data-check", "mod7", "--verify-data-check", "A81140743B"},
       "A81140743B",
       "another air waybill, verified"},
      {{"--check", "--data-check", "luhn", "A1234B"},
       "A12344B",
       "the record's modulo 16 comes after the data digit (both rows with --check)"},
      {{"T40156N"}, "A40156B", "T and N are A and B"},
      {{"*1e"}, "C1D", "* and e are C and D"},
      {{"--start", "t", "--stop", "*", "123"}, "A123C", "alternative characters as options"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.why);
    TempDir dir;
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"-o", "a.wmf"});
    const ToolRun a = runTool(args, dir.path().string());
    const bool checked = row.args.front() == "--check";
    std::vector<std::string> plain = {"-o", "b.wmf", row.same};
    if (checked) plain.insert(plain.begin(), "--check");
    const ToolRun b = runTool(plain, dir.path().string());
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(readText(dir.file("a.wmf")), readText(dir.file("b.wmf")));
  }
  runCases({
      {{"--start", "A", "A123B"}, 1, "starts with its own start character 'A'", "start twice"},
      {{"--stop", "B", "123B"}, 1, "ends in its own stop character 'B'", "stop twice"},
      {{"--data-check", "luhn", "--verify-data-check", "--start", "A", "23006003382594"},
       1,
       "the luhn check digit of 2300600338259 is 5, not 4 (--verify-data-check)",
       "a number mistyped"},
      {{"--data-check", "mod11", "A6B"},
       1,
       "6 has no modulus 11 check digit",
       "a remainder of 1 has no digit"},
      {{"--data-check", "luhn", "A-B"}, 1, "the message has no digits to check", "no digits"},
      {{"23006003382595"},
       1,
       "a number alone takes its start and stop characters from --start and --stop",
       "the fix in the message"},
      {{"--verify-data-check", "A1B"}, 2, "name one", "verify what?"},
      {{"--data-check", "crc", "A1B"}, 2, "is not one of luhn (or mod10), mod11, mod7", "unknown"},
      {{"--start", "F", "1"}, 2, "is not a start/stop character", "no such start"},
  });
}

// Messages that differ only in a character a file system refuses get names
// of their own, so that the second never overwrites the first.
TEST(CommandLine, EveryMessageHasANameOfItsOwn) {
  TempDir dir;
  for (const char* message : {"A12/34B", "A12:34B", "A12$34B", "A12-34B"})
    EXPECT_EQ(runTool({message}, dir.path().string()).status, 0) << message;
  EXPECT_EQ(listFolder(dir.path()),
            (std::vector<std::string>{"A12#34B.wmf", "A12-34B.wmf", "A12=34B.wmf", "A12_34B.wmf"}));
  // The message drawn names the file: the start, stop and data check too.
  TempDir other;
  EXPECT_EQ(
      runTool({"--start", "A", "--data-check", "luhn", "2300600338259"}, other.path().string())
          .status,
      0);
  EXPECT_EQ(listFolder(other.path()), std::vector<std::string>{"A23006003382595A.wmf"});
}

}  // namespace
}  // namespace zeptest
