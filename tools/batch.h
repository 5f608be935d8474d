// Batches: one picture a line of a file, drawn on several threads.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace codabar {

struct BatchLine {
  size_t number = 0;  // line number in the file, from 1
  std::string message;
  bool hasCaption = false;
  std::string caption;
};

// Splits the text of a batch into its lines: MESSAGE or MESSAGE<TAB>CAPTION,
// line ends LF or CRLF; blank lines are left out (their numbers are kept).
std::vector<BatchLine> splitBatch(const std::string& text);

// The file name of one line: {n} becomes the line number, {msg} the
// message made safe as a file name.
std::string expandTemplate(const std::string& pattern, const BatchLine& line);

// Runs the batch of the options; returns the exit status.
int runBatch(const Options& options);

}  // namespace codabar
