// From the command line to the library: the record for one message, and
// what a refused record means in the words of the command line.
#pragma once

#include <string>

#include "options.h"
#include "zepcbr32.h"

namespace codabar {

// The record for one message (and caption) with the options of the command
// line, for the given output format.  No output target is set yet.
BARCODEPARAMS makeRecord(const Options& options, const std::string& message, bool hasCaption,
                         const std::string& caption, Format format);

// Explains a result code other than 0 for the record it came from: what is
// wrong and which option changes it.  Starts with the quoted message.
std::string explainCode(int code, const BARCODEPARAMS& record, const std::string& path);

// The message in quotes as the tool shows it, bytes that do not print as \xNN.
std::string quoted(const std::string& text);

}  // namespace codabar
