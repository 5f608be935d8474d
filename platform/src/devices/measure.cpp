// ZepMeasureTextA: a text's width from the glyphs' advances of the face the
// devices draw it in, with the devices' reading of the font's height and
// width, so that a caller can tell how wide a text is without drawing it.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "devices/fonts.h"
#include "devices/rules.h"
#include "zepgdi_render.h"

using namespace zepgdi;

extern "C" int ZepMeasureTextA(const LOGFONTA* font, const char* text, size_t count,
                               double* width) {
  if (font == nullptr || width == nullptr || (text == nullptr && count != 0))
    return ZEP_RENDER_EARGUMENT;
  const void* nul = std::memchr(font->lfFaceName, '\0', LF_FACESIZE);
  const std::string name(font->lfFaceName, nul != nullptr
                                               ? static_cast<const char*>(nul) - font->lfFaceName
                                               : LF_FACESIZE);
  const LONG weight = font->lfWeight == 0 ? FW_NORMAL : font->lfWeight;
  const std::shared_ptr<Typeface> face = typeface(name, weight >= 600, font->lfItalic != 0);
  const FontMetrics& m = face->metrics();
  // The em and the width scale as the devices take them from the font.
  const double cellPerEm = m.ascent + m.descent;
  const double em = cellHeightOf(font->lfHeight, 1, cellPerEm) / cellPerEm;
  double xScale = 1;
  if (font->lfWidth != 0 && m.averageWidth > 0)
    xScale = std::fabs(static_cast<double>(font->lfWidth)) / (m.averageWidth * em);
  *width = advanceOf(*face, std::string_view(text, count)) * em * xScale;
  return ZEP_RENDER_OK;
}
