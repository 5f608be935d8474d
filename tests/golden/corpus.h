// The byte-identity corpus: a fixed, ordered list of requests that the
// Windows DLL under the real GDI recorded once (the files in wine/) and that
// every build must record to the same bytes.  Built from the public header
// alone, so the Windows and the native suites share it.
#pragma once

#include <string>
#include <vector>

#include "zepcbr32.h"

namespace zepgolden {

struct Case {
  std::string name;      // unique; the golden file is wine/NAME.zgold
  BARCODEPARAMS params;  // as passed; for CBO_FILE achFile is empty and the
                         // runner names a file in a scratch folder
};

// Every case, in a stable order.  CBO_HANDLE cases first, then CBO_FILE.
const std::vector<Case>& corpus();

}  // namespace zepgolden
