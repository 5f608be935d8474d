// Warnings: pictures the library draws without complaint that are still
// not what the user wants.  They go to standard error and leave the exit
// status as it is; --quiet silences them.
#pragma once

#include <string>
#include <vector>

#include "options.h"
#include "zepcbr32.h"

namespace codabar {

// Once per run: a face that fontconfig lacks, or lacks in the style asked
// for (--italic, --bold), device snapping that takes the ratio outside 2.0
// to 3.0 or the narrow element under 2 dots.
std::vector<std::string> runWarnings(const Options& options);

// Whether runWarnings looks for the face: fontconfig then reads its whole
// configuration first, a few milliseconds.
bool runWarningsSeekFace(const Options& options);

// Where the record departs from the published USS-Codabar guidance (ANSI/AIM
// BC3-1995): the narrow element, the ratio, the bar height against the
// symbol's length, and with strict the quiet zone.  Warnings, or with
// --strict reasons to refuse.
std::vector<std::string> guidanceFindings(const BARCODEPARAMS& record, bool strict);

// For one picture drawn: the guidance's findings, a message too short to
// scan, a caption wider than the symbol.
std::vector<std::string> pictureWarnings(const BARCODEPARAMS& record);

}  // namespace codabar
