// Batches (good and bad lines, templates, standard input, the summary and
// the progress bar) and the rule that a file is written whole or not at all.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace zeptest {
namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(Batch, BadLinesAreReportedAndGoodOnesWritten) {
  TempDir dir;
  const std::string cwd = dir.path().string();
  ASSERT_TRUE(std::filesystem::create_directory(dir.path() / "out"));
  writeText(dir.file("list.txt"),
            "A1234B\n"                   // 1: good
            "A1E1B\n"                    // 2: a bad character
            "B40156C\tLibrary card\r\n"  // 3: good, with a caption, CRLF
            "\n"                         // 4: blank, left out
            "1234B\n"                    // 5: no start character
            "A1/2B");                    // 6: good, no final line end
  const ToolRun run =
      runTool({"--batch", "list.txt", "-o", "out/card-{n}.wmf", "-j", "4", "--verbose"}, cwd);
  EXPECT_EQ(run.status, 1) << "some lines failed";
  EXPECT_TRUE(contains(run.err, "codabar: line 2: 'A1E1B': 'E' at position 3 is not a Codabar"))
      << run.err;
  EXPECT_TRUE(contains(run.err, "codabar: line 5: '1234B': the first character, '1' at position 1"))
      << run.err;
  EXPECT_TRUE(contains(run.err, "3 of 5 pictures written as WMF")) << run.err;
  EXPECT_TRUE(contains(run.err, "2 failed (lines 2, 5)")) << run.err;
  EXPECT_FALSE(contains(run.err, "\r")) << "no progress bar when stderr is a file";
  EXPECT_EQ(listFolder(dir.path() / "out"),
            (std::vector<std::string>{"card-1.wmf", "card-3.wmf", "card-6.wmf"}));
  for (const char* written : {"out/card-1.wmf\n", "out/card-3.wmf\n", "out/card-6.wmf\n"})
    EXPECT_TRUE(contains(run.out, written)) << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3)
      << "--verbose names the good files";
  EXPECT_TRUE(contains(readText(dir.file("out/card-3.wmf")), "Library card"));
  EXPECT_FALSE(contains(readText(dir.file("out/card-1.wmf")), "Library card"));
}

TEST(Batch, StandardInputAndNameTemplates) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
    const char* why;
  } const cases[] = {
      {{"-o", "{msg}.png"}, {"A1B.png", "C2=3D.png"}, "{msg} made safe as a file name"},
      {{}, {"1-A1B.wmf", "2-C2=3D.wmf"}, "the default name: line number and message"},
      {{"-f", "svg"}, {"1-A1B.svg", "2-C2=3D.svg"}, "the default name in another format"},
      {{"-o", "x{n}y{n}.pdf"}, {"x1y1.pdf", "x2y2.pdf"}, "a placeholder used twice"},
      {{"-o", "{msg}.wmf", "--data-check", "luhn"},
       {"A18B.wmf", "C2=32D.wmf"},
       "{msg} is the message drawn, its check digit too"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.why);
    TempDir dir;
    std::vector<std::string> args = {"--batch", "-"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const ToolRun run = runTool(args, dir.path().string(), "A1B\nC2:3D\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "2 of 2 pictures written")) << run.err;
    EXPECT_EQ(listFolder(dir.path()), row.files);
  }
}

// --quiet leaves the errors, which name their lines, and nothing else.
TEST(Batch, QuietKeepsOnlyTheErrors) {
  TempDir dir;
  const ToolRun good = runTool({"--batch", "-", "--quiet"}, dir.path().string(), "A1B\nA2B\n");
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.err, "");
  const ToolRun bad =
      runTool({"--batch", "-", "--quiet", "-o", "{n}.svg"}, dir.path().string(), "A1B\nA1X\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err.rfind("codabar: line 2: 'A1X': ", 0), 0u) << bad.err;
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
}

// Many lines on many threads: every good line is written, every bad one
// counted, whichever thread meets it.
TEST(Batch, ManyLinesOnManyThreads) {
  TempDir dir;
  std::string list;
  std::vector<std::string> expected;
  for (int n = 1; n <= 300; ++n) {
    const bool bad = n % 25 == 0;
    list += bad ? "A12X3B\n" : "A" + std::to_string(n) + "B\n";
    char name[16];
    std::snprintf(name, sizeof name, "%03d.png", n);  // {n} padded to the width of 300
    if (!bad) expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  writeText(dir.file("list.txt"), list);
  ASSERT_TRUE(std::filesystem::create_directory(dir.path() / "out"));
  const ToolRun run = runTool(
      {"--batch", "list.txt", "-o", "out/{n}.png", "-j", "8", "--dpi", "200"}, dir.path().string());
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.err, "288 of 300 pictures written as PNG")) << run.err;
  EXPECT_TRUE(
      contains(run.err, "12 failed (lines 25, 50, 75, 100, 125, 150, 175, 200, 225, 250, ...)"))
      << run.err;
  EXPECT_EQ(listFolder(dir.path() / "out"), expected);
}

// Batches that give the drawing threads nothing, or less than one job
// each, still end, with the summary and status of what they held.
TEST(Batch, BatchesWithFewOrNoJobsEnd) {
  struct Case {
    std::string input;
    const char* jobs;
    int status;
    const char* says;
    size_t files;
    const char* why;
  } const cases[] = {
      {"", "8", 0, "0 of 0 pictures written", 0, "an empty batch"},
      {"# a comment\n\n", "8", 0, "0 of 0 pictures written as WMF in", 0, "only skipped lines"},
      {"A1X1B\nA2X2B\n", "8", 1, "0 of 2 pictures written", 0, "every line refused"},
      {"A1B\nA2B\n", "16", 0, "2 of 2 pictures written", 2, "more jobs than lines"},
      {"A1B\nA2B\nA3B\n", "1", 0, "3 of 3 pictures written", 3, "one job settles and draws"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.why);
    TempDir dir;
    const ToolRun run = runTool({"--batch", "-", "-j", row.jobs, "-o", "out/{n}.wmf"},
                                dir.path().string(), row.input);
    EXPECT_EQ(run.status, row.status) << run.err;
    EXPECT_TRUE(contains(run.err, row.says)) << run.err;
    EXPECT_EQ(listFolder(dir.path() / "out").size(), row.files);
  }
}

// Lines are settled in line order while the earlier ones are drawn on
// other threads: the first good line of a name writes it, the refusals of
// texts and names come once each in the order of their lines, and captions
// converted by iconv (Ü) and passed as ASCII both arrive whole.
TEST(Batch, LinesSettledInOrderWhileEarlierOnesAreDrawn) {
  constexpr int kLines = 1200, kNames = 400;
  std::string list;
  std::map<std::string, int> firstOfName;  // file -> the line that writes it
  std::vector<int> refused;
  for (int n = 1; n <= kLines; ++n) {
    const bool bad = n % 97 == 0;  // a caption with no Windows-1252 form: U+4E2D
    const std::string message = "A" + std::to_string(n % kNames) + "B";
    list += message + "\t<" + std::to_string(n) + ">" +
            (bad          ? "\xE4\xB8\xAD"
             : n % 2 == 1 ? "\xC3\x9C"
                          : "") +
            "\n";
    if (bad || !firstOfName.emplace(message + ".wmf", n).second) refused.push_back(n);
  }
  TempDir dir;
  writeText(dir.file("list.txt"), list);
  const ToolRun run =
      runTool({"--batch", "list.txt", "-o", "out/{msg}.wmf", "-j", "8"}, dir.path().string());
  EXPECT_EQ(run.status, 1);
  std::vector<int> reported;
  for (size_t at = run.err.find("codabar: line "); at != std::string::npos;
       at = run.err.find("codabar: line ", at + 1))
    reported.push_back(std::atoi(run.err.c_str() + at + 14));
  EXPECT_EQ(reported, refused) << "every refusal once, in line order";
  std::vector<std::string> files;
  for (const auto& [file, line] : firstOfName) {
    files.push_back(file);
    const std::string caption = "<" + std::to_string(line) + ">" + (line % 2 == 1 ? "\xDC" : "");
    EXPECT_TRUE(contains(readText(dir.file("out/" + file)), caption))
        << file << " is line " << line << "'s";
  }
  EXPECT_EQ(listFolder(dir.path() / "out"), files);
}
// On a terminal the batch draws a progress bar and still ends in the summary.
TEST(Batch, ProgressBarOnATerminal) {
  TempDir dir;
  std::string list;
  for (int n = 0; n < 40; ++n) list += "A" + std::to_string(n) + "B\n";
  writeText(dir.file("list.txt"), list);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    execl(CODABAR_TOOL, CODABAR_TOOL, "--batch", "list.txt", "-o", "{n}.wmf", nullptr);
    _exit(127);
  }
  std::string screen;
  char buffer[4096];
  for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) screen.append(buffer, got);
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  close(master);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << screen;
  EXPECT_TRUE(contains(screen, "\r[")) << screen;
  EXPECT_TRUE(contains(screen, "40/40 100%")) << screen;
  EXPECT_TRUE(contains(screen, "40 of 40 pictures written as WMF")) << screen;
}

// A failure leaves neither the file nor a temporary one, and an older file
// of the same name stays as it was.
TEST(WholeOrNothing, FailuresLeaveNothingBehind) {
  struct Case {
    const char* setup;  // "file": blocker is a regular file; "dir": the target is a folder
    const char* target;
    const char* message;
    const char* says;
    const char* why;
  } const cases[] = {
      {"file", "blocker/x", "A1B", "'blocker/' is not a folder", "parent is a regular file"},
      {"", "nowhere/x", "A1B", "the folder 'nowhere/' does not exist", "parent is missing"},
      {"dir", "taken", "A1B", "cannot write 'taken", "the target is a folder: rename fails"},
      {"old", "keep", "A1E1B", "'E' at position 3", "a refused request keeps the old file"},
  };
  for (const char* format : {"wmf", "svg", "pdf", "png"}) {
    for (const Case& row : cases) {
      SCOPED_TRACE(std::string(row.why) + ", " + format);
      TempDir dir;
      const std::string target = std::string(row.target) + "." + format;
      const std::string setup = row.setup;
      if (setup == "file") writeText(dir.file("blocker"), "a file");
      if (setup == "dir") std::filesystem::create_directory(dir.path() / target);
      if (setup == "old") writeText(dir.file(target), "old");
      const std::vector<std::string> before = listFolder(dir.path());
      const ToolRun run = runTool({"-o", target, row.message}, dir.path().string());
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(contains(run.err, row.says)) << run.err;
      EXPECT_EQ(listFolder(dir.path()), before) << "a file or a temporary was left";
      if (setup == "old") {
        EXPECT_EQ(readText(dir.file(target)), "old");
      }
      if (setup == "dir") {
        EXPECT_TRUE(listFolder(dir.path() / target).empty());
      }
    }
  }
}

// A write that fails half way, as on a full disk: the old file stays whole
// and the half-written temporary is gone.
TEST(WholeOrNothing, AWriteThatFailsHalfWayKeepsTheOldFile) {
  for (const char* format : {"wmf", "svg", "pdf", "png"}) {
    SCOPED_TRACE(format);
    TempDir dir;
    const std::string target = std::string("card.") + format;
    writeText(dir.file(target), "old");
    // Every picture of this message is far larger than the 300 bytes allowed.
    const ToolRun run = runTool({"-o", target, "-c", "Library card", "A1234567890123456789B"},
                                dir.path().string(), "", 300);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "cannot write 'card.")) << run.err;
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{target});
    EXPECT_EQ(readText(dir.file(target)), "old");
  }
}

// Root writes into any folder, so as root the tool runs as nobody here.
TEST(WholeOrNothing, ReadOnlyFolder) {
  const ShippedTool shipped;
  setenv("LD_LIBRARY_PATH", shipped.folder().c_str(), 1);
  for (const char* format : {"wmf", "svg", "pdf", "png"}) {
    SCOPED_TRACE(format);
    TempDir dir;
    const std::filesystem::path folder = dir.path() / "ro";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const ToolRun run = runTool({"-o", std::string("ro/x.") + format, "A1B"}, dir.path().string(),
                                "", 0, true, shipped.tool());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "the folder 'ro/' is not writable")) << run.err;
    EXPECT_TRUE(listFolder(folder).empty());
    chmod(folder.c_str(), 0755);
  }
  unsetenv("LD_LIBRARY_PATH");
}

}  // namespace
}  // namespace zeptest
