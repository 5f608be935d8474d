// codabar: Codabar bar code pictures from the command line.
//
// Exit status: 0 every picture written, 1 a request refused or a file not
// written, 2 a usage error.
#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "batch.h"
#include "encoding.h"
#include "options.h"
#include "output.h"
#include "request.h"
#include "safety.h"
#include "stock.h"
#include "warnings.h"

namespace codabar {
namespace {

constexpr int kOk = 0, kFailed = 1, kUsage = 2;

int usageError(const std::string& error) {
  std::fprintf(stderr, "codabar: %s\n%s\n", error.c_str(), usageHint().c_str());
  return kUsage;
}

void printWarnings(const Options& o, const std::vector<std::string>& warnings) {
  if (o.quiet) return;
  for (const std::string& w : warnings) std::fprintf(stderr, "codabar: warning: %s\n", w.c_str());
}

int runOne(const Options& o, const TextConverter& converter) {
  if (o.output == "-") {
    if (o.format != Format::Svg && o.format != Format::Zpl && stdoutIsTerminal())
      return usageError(
          "will not write a binary picture to a terminal: redirect it or use -o FILE");
    setBinaryStdout();
  }
  Picture picture;
  std::string why;
  if (!toPicture(converter, o, o.message, o.hasCaption, o.caption, &picture, &why)) {
    std::fprintf(stderr, "codabar: %s: %s\n", quoted(o.message).c_str(), why.c_str());
    return kFailed;
  }
  // The default name is the message drawn, its start, stop and check digit
  // included.
  std::string path = o.output;
  if (path.empty()) path = safeName(picture.message) + "." + formatExtension(o.format);
  // Not even looked for under --quiet: seeking the face reads fontconfig's configuration.
  if (!o.quiet) printWarnings(o, runWarnings(o));
  const BARCODEPARAMS record = makeRecord(o, picture, o.format);
  if (o.strict) {
    const std::vector<std::string> findings = guidanceFindings(record, true);
    if (!findings.empty()) {
      std::string all;
      for (const std::string& f : findings) all += (all.empty() ? "" : "; ") + f;
      std::fprintf(stderr, "codabar: %s: refused (--strict): %s\n",
                   codabar::quoted(picture.message).c_str(), all.c_str());
      return kFailed;
    }
  }
  const WriteResult result = writePicture(record, o.format, path, o);
  printWarnings(o, result.warnings);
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
  Options o = parsed.options;
  if (o.help) {
    std::fputs(usageText().c_str(), stdout);
    return kOk;
  }
  if (o.version) {
    std::fputs(versionText().c_str(), stdout);
    return kOk;
  }
  std::string error;
  if (o.stock == "help") {
    std::string list;
    if (!listStock(&list, &error)) return usageError(error);
    std::fputs(list.c_str(), stdout);
    return kOk;
  }
  if (!o.stock.empty()) {
    std::vector<SheetCell> cells;
    if (!applyStock(o, &error) || !sheetCells(o, &cells, &error)) return usageError(error);
  }
  std::unique_ptr<TextConverter> converter;
  if (!TextConverter::open(o.inputEncoding, &converter, &error)) return usageError(error);
  if (!converter->toCp1252(o.font, &o.fontBytes, &error))
    return usageError("--font: the face name '" + o.font + "': " + error);
  if (o.fontBytes.size() > sizeof(BARCODEPARAMS::achFont) - 1 ||
      o.fontBytes.find('\0') != std::string::npos)
    return usageError("--font: the face name '" + o.font + "' is longer than " +
                      std::to_string(sizeof(BARCODEPARAMS::achFont) - 1) + " bytes");
  if (o.barColour == 0 && o.backColour == 0 && !o.quiet)
    std::fprintf(stderr,
                 "codabar: warning: black bars on black are the record's sign for the default, "
                 "a white background\n");
  return o.batch.empty() ? runOne(o, *converter) : runBatch(o, *converter);
}

}  // namespace
}  // namespace codabar

int main(int argc, char** argv) {
  codabar::protectStandardDescriptors();
  std::setlocale(LC_CTYPE, "");
  codabar::installCleanupHandlers();
  try {
    return codabar::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "codabar: %s\n", e.what());
    return 1;
  }
}
