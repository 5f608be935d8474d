// Element widths, device snapping, bands and the picture frame.
//
// Pure code: no I/O, no global state, no allocation; every length is an
// integer number of 0.01 mm.  Single-precision values (the ratio, u, d)
// enter products with their exact value; products are formed in double
// precision and rounded once, halves to even.
#pragma once

#include <cstddef>
#include <cstdint>

#include "request/request.h"
#include "zepcbr32.h"

namespace zep {

struct Widths {
  int16_t n = 0;  // narrow element
  int16_t w = 0;  // wide element
};

// Every field is set by measureSymbol whatever it returns, so none is
// cleared first.
struct Layout {
  Widths widths;
  int32_t W;           // symbol width
  int32_t textHeight;  // font height of both texts
  int32_t IB;          // interpretation band
  int32_t CB;          // caption band
  int32_t H;           // symbol height, IB + h + CB
  int32_t FW;          // picture frame as displayed
  int32_t FH;
};

// Orientations 1 and 3 turn the symbol a quarter: its length runs along the
// picture's vertical axis.
constexpr bool quarterTurned(int orientation) { return (orientation & 1) != 0; }

// w = ratio x n, rounded.
int16_t wideWidth(int16_t n, float ratio);

// Widths snapped to whole dots of a device of dpi dots per inch (dpi >= 72).
Widths snapWidths(int16_t narrow, float ratio, int32_t dpi);

// The resolution device snapping uses: lDpiY in orientations 1 and 3, in
// which the symbol's length runs along the picture's vertical axis, else
// lDpiX.
int32_t snapResolution(int orientation, int32_t dpiX, int32_t dpiY);

// Device snapping: the request's widths snapped at dpi.  Returns 0 with the
// new widths, or CBE_RESOLUTION when dpi is below 72.
int snapToDevice(const Request& request, int32_t dpi, Widths& widths);

// Sum of the element widths of an element string of elements symbols, wide
// of them wide: the others are narrow.
int32_t symbolWidth(size_t elements, size_t wide, Widths widths);

// Text height: 35.28 x points, rounded, or h / 6 with automatic size.
int32_t textHeight(const Request& request);

// Symbol width, bands, height and frame.  Returns 0, or CBE_TOOWIDE when the
// symbol is wider than 32764 or taller than a metafile can hold (layout.W,
// and layout.H when the width passed, tell which).
// The element string is given by its counts of symbols and of wide ones.
int measureSymbol(const Request& request, size_t elements, size_t wide, Widths widths,
                  Layout& layout);

}  // namespace zep
