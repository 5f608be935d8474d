// Batches: one picture a line of a file, drawn on several threads, or laid
// on the pages of a label sheet.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "options.h"

namespace codabar {

struct BatchLine {
  size_t number = 0;  // line number in the file, from 1, where the entry starts
  std::string message;
  bool hasCaption = false;
  std::string caption;
  std::string error;  // an entry that cannot be read: why
};

struct BatchText {
  std::vector<BatchLine> lines;  // the entries, blank and comment lines left out
  size_t skipped = 0;            // blank and # comment lines
  size_t lastLine = 0;           // number of the file's last line
};

struct BatchSyntax {
  BatchFormat format = BatchFormat::Tab;
  char separator = ',';  // CSV only
  bool header = false;   // the first entry is a header row
};

// Splits the text of a batch into its entries.  Tab: MESSAGE or
// MESSAGE<TAB>CAPTION a line.  CSV (RFC 4180, with the separator given):
// MESSAGE or MESSAGE,CAPTION, fields optionally in double quotes, "" for a
// quote inside one, line ends inside quotes belonging to the field.  A line
// with more fields is an error of that line.  Line ends LF or CRLF; a UTF-8
// byte-order mark in front is skipped.  A line that is blank or starts with
// # is skipped and counted.  With header, the first entry is skipped too;
// when it names a "message" column (and perhaps a "caption" one), those
// columns are read and others ignored.
BatchText splitBatch(const std::string& text, const BatchSyntax& syntax);

// The file name of one line: {n} becomes the line number, zero-padded to
// width digits, {msg} the message made safe as a file name.
std::string expandTemplate(const std::string& pattern, const BatchLine& line, size_t width);

class TextConverter;

// Runs the batch of the options, its texts read through converter;
// returns the exit status.
int runBatch(const Options& options, const TextConverter& converter);

// Calls each(i) once for every i below count, on up to jobs threads (0: one
// per core), the calling thread among them.
void inParallel(size_t count, int jobs, const std::function<void(size_t)>& each);

}  // namespace codabar
