// Label sheets through the platform's sheet renderer.
#include "sheet.h"

namespace codabar {

SheetResult writeSheet(const Options&, const std::vector<SheetLabel>&) {
  SheetResult result;
  result.error = "label sheets are not available yet";
  return result;
}

}  // namespace codabar
