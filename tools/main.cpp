// codabar: Codabar bar code pictures from the command line.
//
// Exit status: 0 every picture written, 1 a request refused or a file not
// written, 2 a usage error.
#include <cstdio>
#include <exception>
#include <string>

#include "batch.h"
#include "options.h"
#include "output.h"
#include "request.h"

namespace codabar {
namespace {

constexpr int kOk = 0, kFailed = 1, kUsage = 2;

int usageError(const std::string& error) {
  std::fprintf(stderr, "codabar: %s\n%s\n", error.c_str(), usageHint().c_str());
  return kUsage;
}

int runOne(const Options& o) {
  std::string path = o.output;
  if (path.empty()) path = safeName(o.message) + "." + formatExtension(o.format);
  if (path == "-") {
    if (o.format != Format::Svg && stdoutIsTerminal())
      return usageError(
          "will not write a binary picture to a terminal: redirect it or use -o FILE");
    setBinaryStdout();
  }
  const BARCODEPARAMS record = makeRecord(o, o.message, o.hasCaption, o.caption, o.format);
  const WriteResult result = writePicture(record, o.format, path, o);
  if (!result.ok) {
    std::fprintf(stderr, "codabar: %s\n", result.error.c_str());
    return kFailed;
  }
  if (o.verbose && path != "-") std::printf("%s\n", path.c_str());
  return kOk;
}

int run(int argc, const char* const* argv) {
  const ParseResult parsed = parseCommandLine(argc, argv);
  if (!parsed.ok) return usageError(parsed.error);
  const Options& o = parsed.options;
  if (o.help) {
    std::fputs(usageText().c_str(), stdout);
    return kOk;
  }
  if (o.version) {
    std::fputs(versionText().c_str(), stdout);
    return kOk;
  }
  if (o.barColour == 0 && o.backColour == 0)
    std::fprintf(stderr,
                 "codabar: warning: black bars on black are the record's sign for the default, "
                 "a white background\n");
  return o.batch.empty() ? runOne(o) : runBatch(o);
}

}  // namespace
}  // namespace codabar

int main(int argc, char** argv) {
  try {
    return codabar::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "codabar: %s\n", e.what());
    return 1;
  }
}
