"""What a request must draw, worked out from the library's published rules.

This is the oracle of the outside checks: an encoder, the element widths
(with device snapping), the bands and frame, every bar and bearer rectangle
in frame coordinates, and the mapping of a picture played into a device
context.  It is written from the rules alone and shares no code with the
library; the checks compare what other programs read from our output with
what this module says.  Pure functions, no I/O.
"""

from fractions import Fraction
import math
import struct

# The published Codabar character set: seven elements and the inter-character
# gap, "1" narrow space, "2" wide space, "3" narrow bar, "4" wide bar.
PATTERNS = {
    "0": "31313241", "1": "31314231", "2": "31323141", "3": "42313131",
    "4": "31413231", "5": "41313231", "6": "32313141", "7": "32314131",
    "8": "32413131", "9": "41323131", "-": "31324131", "$": "31423131",
    ":": "41314141", "/": "41413141", ".": "41414131", "+": "31414141",
    "A": "31423231", "B": "32323141", "C": "31323241", "D": "31324231",
}
VALUES = "0123456789-$:/.+ABCD"  # character value = index
START_STOP = "ABCD"

CBF_NOTEXT = 0x0001
CBF_TEXTABOVE = 0x0002
CBF_CAPTIONBELOW = 0x0004
CBF_QUIETZONE = 0x0008
CBF_BEARER = 0x0010
CBF_CHECKCHAR = 0x0080
CBF_SHOWCHECK = 0x0200
CBF_AUTOFONT = 0x4000
CBF_DEVICESNAP = 0x8000
CBF_PLACEABLE = 0x10000


def f32(x):
    """x rounded to the nearest single-precision value (as a Python float)."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def rnd(x):
    """Nearest integer, halves to even (Python's round does exactly this)."""
    return int(round(x))


def check_character(message):
    total = sum(VALUES.index(c) for c in message)
    return VALUES[(16 - total % 16) % 16]


def encode(message, flags):
    """(full message as scanned, element string, quiet-zone count)."""
    message = message.upper()
    for i, c in enumerate(message):
        end = i in (0, len(message) - 1)
        if c not in VALUES or end != (c in START_STOP):
            raise ValueError("not a valid Codabar message: %r" % message)
    if flags & CBF_CHECKCHAR:
        message = message[:-1] + check_character(message) + message[-1]
    q = 0
    if flags & CBF_QUIETZONE:
        q = 12 if flags & CBF_BEARER else 10
    elements = "1" * q + "".join(PATTERNS[c] for c in message) + "1" * q
    return message, elements, q


def widths(narrow, l_ratio, flags, orient, dpi_x, dpi_y):
    """(n, w) in 0.01 mm after device snapping."""
    narrow = narrow or 33
    ratio = f32(l_ratio / 10) if l_ratio else f32(2.5)
    if not flags & CBF_DEVICESNAP:
        return narrow, rnd(ratio * narrow)
    dpi = dpi_y if orient & 1 else dpi_x
    u = f32(2540 / dpi)
    d = f32(narrow / u)
    if d >= 1.25:
        return rnd(rnd(d) * u), rnd(rnd(ratio * d) * u)
    n = rnd(u)
    return n, (2 if ratio < 2.5 else 3) * n


class Layout:
    """The measures and rectangles of one request, in frame coordinates."""

    def __init__(self, req):
        self.req = req
        flags = req["flags"]
        self.orient = req.get("orient", 0) & 3
        self.scanned, self.elements, self.q = encode(req["msg"], flags)
        shown = flags & CBF_CHECKCHAR and flags & CBF_SHOWCHECK
        self.interpretation = "" if flags & CBF_NOTEXT else (
            self.scanned if shown else req["msg"].upper())
        self.n, self.w = widths(req.get("narrow", 0), req.get("ratio", 0), flags, self.orient,
                                req.get("dpix", 0), req.get("dpiy", 0))
        self.W = sum(self.n if e in "13" else self.w for e in self.elements)
        self.h = req.get("height", 0) or 2540
        points = req.get("points", 0)
        points = points if points > 0 else 10
        text = self.h // 6 if flags & CBF_AUTOFONT else rnd(35.28 * points)
        self.IB = 0 if flags & CBF_NOTEXT else text
        self.CB = text if req.get("caption") else 0
        self.H = self.IB + self.h + self.CB
        self.FW, self.FH = (self.H, self.W) if self.orient & 1 else (self.W, self.H)
        self.T = (self.IB if flags & CBF_TEXTABOVE else 0) + (
            0 if flags & CBF_CAPTIONBELOW else self.CB)
        self.r = rnd(req.get("reduce", 0) * self.n / 100)

        # Upright rectangles (left, top, right, bottom), y downward negative.
        T, h = self.T, self.h
        self.bars = []
        self.bar_chars = []  # (index of the character in self.scanned, wide) per bar
        x = 0
        s = -1
        e = 0
        for i, el in enumerate(self.elements):
            width = self.n if el in "13" else self.w
            if el in "34":
                if s == -1:
                    s = x
                e = x + width
                self.bars.append((x, -T, x + width - self.r, -T - h))
                self.bar_chars.append(((i - self.q) // 8, el == "4"))
            x += width
        # Bearers in the order they are recorded, which depends on the
        # orientation: upper and lower bearer bar, then the box ends at the
        # start and the stop of the symbol (with quiet zones only).
        self.bearers = []
        if flags & CBF_BEARER:
            k = 2 * self.n
            if self.q:
                s, e = 0, self.W
            upper = (s, -T, e, -T - k)
            lower = (s, -T - h + k, e, -T - h)
            start = (0, -T, k, -T - h)
            stop = (self.W - k, -T, self.W, -T - h)
            bars = [(upper, lower), (lower, upper), (lower, upper), (upper, lower)][self.orient]
            ends = (start, stop) if self.orient in (0, 1) else (stop, start)
            self.bearers = list(bars) + (list(ends) if self.q else [])

    def to_frame(self, x, y):
        W, H = self.W, self.H
        return [(x, y), (H + y, -x), (W - x, -H - y), (-y, x - W)][self.orient]

    def frame_rect(self, rect):
        """An upright rectangle as (x0, y0, x1, y1) in frame coordinates, x0 <= x1, y0 <= y1."""
        ax, ay = self.to_frame(rect[0], rect[1])
        bx, by = self.to_frame(rect[2], rect[3])
        return (min(ax, bx), min(ay, by), max(ax, bx), max(ay, by))

    def frame_bars(self):
        return [self.frame_rect(r) for r in self.bars]

    def frame_bearers(self):
        return [self.frame_rect(r) for r in self.bearers]

    def band_centre(self):
        """The frame point at the middle of the bar band, as exact fractions."""
        x, y = Fraction(self.W, 2), Fraction(-2 * self.T - self.h, 2)
        fx, fy = self.to_frame(x, y)
        return Fraction(fx), Fraction(fy)

    def scan_extent(self):
        """Upright y range (top, bottom) of the bar band that no bearer covers."""
        k = 2 * self.n if self.req["flags"] & CBF_BEARER else 0
        return -self.T - k, -self.T - self.h + k


def outside_ratio_range(lay):
    """Why a symbol is outside the published Codabar ratio range, or None.

    The wide-to-narrow ratio must lie between 2.0 and 3.0, and exceed 2.2
    when the narrow element is below 20 mils (0.508 mm).  Device snapping
    rounds the wide element from the unsnapped narrow width, so the ratio
    as drawn can leave the range the request asked for.
    """
    ratio = lay.w / lay.n
    if lay.n < 50.8:
        if 2.2 < ratio <= 3.0:
            return None
        return "ratio %d/%d = %.2f as drawn, not above 2.2 and up to 3.0" % (lay.w, lay.n, ratio)
    if 2.0 <= ratio <= 3.0:
        return None
    return "ratio %d/%d = %.2f as drawn, outside 2.0 to 3.0" % (lay.w, lay.n, ratio)


def under_two_dots(lay, dpi):
    """Why a symbol's narrow elements cannot keep their width at dpi, or None.

    A bar reduction that is not a whole number of dots leaves narrow bars (or
    narrow spaces) a fraction of a dot wider or narrower than the module; an
    element of x dots is painted floor(x) or ceil(x) dots wide depending on
    where its edges fall, so below two dots the error reaches a whole module
    half.  Such symbols are drawn and measured but not held against decoders.
    """
    narrowest = min(lay.n - lay.r, lay.n + lay.r) * dpi / 2540
    # Snapping itself rounds the module to whole 0.01 mm, up to half a unit.
    if narrowest >= 2 - 0.5 * dpi / 2540:
        return None
    return "narrow %s of %.2f dots as drawn" % ("bar" if lay.r > 0 else "space", narrowest)


THREE_WIDE_BARS = ":/.+"


def beyond_zxing_limit(lay, bars):
    """Why ZXing will refuse a symbol, or None.

    ZXing refuses a character made of three wide bars (":", "/", ".", "+")
    whose wide bars are more than three times as wide as its narrow spaces,
    a ratio above the symbology's 3.0 that only a widening (negative)
    reduction or snapping makes.  `bars` holds the (start, end) pixel sets of
    every bar in element order; widths and gaps are taken at their worst.
    """
    for c, char in enumerate(lay.scanned):
        if char not in THREE_WIDE_BARS:
            continue
        idx = [i for i, (ci, _) in enumerate(lay.bar_chars) if ci == c]
        widest = max(max(bars[i][1]) - min(bars[i][0]) for i in idx if lay.bar_chars[i][1])
        gaps = []
        for i, j in zip(idx, idx[1:]):
            first, second = sorted((bars[i], bars[j]), key=lambda b: min(b[0]))
            gaps.append(min(second[0]) - max(first[1]))
        if widest > 3 * min(gaps):
            return "%r has a wide bar of %d px beside a narrow space of %d px" % (
                char, widest, min(gaps))
    return None


class Device:
    """A raster device context and the viewport a picture played into it gets."""

    def __init__(self, width_px, height_px, width_mm, height_mm):
        self.width_px, self.height_px = width_px, height_px
        self.width_mm, self.height_mm = width_mm, height_mm
        self.px = f32(width_px / width_mm)
        self.py = f32(height_px / height_mm)

    def viewport(self, layout, f_left, f_top):
        """(ox, oy, ex, ey) for a picture at (f_left, f_top) inches (single-precision)."""
        mm_per_inch = f32(25.4)
        ex = rnd(layout.FW * self.px / 100)
        ey = rnd(layout.FH * self.py / 100)
        ox = rnd(self.px * (mm_per_inch * f32(f_left)))
        oy = rnd(self.py * (mm_per_inch * f32(f_top)))
        return ox, oy, ex, ey


def device_point(layout, viewport, fx, fy):
    """A frame point on the device, as exact fractions of a pixel.

    The recording's window is FW by -FH at origin (0, 0), so frame y 0 is the
    top edge of the viewport and -FH its bottom edge.
    """
    ox, oy, ex, ey = viewport
    return (ox + Fraction(fx) * ex / layout.FW, oy - Fraction(fy) * ey / layout.FH)


def pixel_edges(edge):
    """The pixel boundaries a rectangle edge at device coordinate `edge` may land on.

    A pixel is painted when its centre lies inside the rectangle, so an edge
    becomes the boundary nearest to it; an edge exactly half-way between two
    boundaries may go either way and both are accepted.
    """
    below = Fraction(edge) - Fraction(1, 2)
    if below.denominator == 1:
        return {int(below), int(below) + 1}
    return {math.ceil(below)}


def placeable_header(x_ext, y_ext):
    words = struct.pack("<IHhhHHHI", 0x9AC6CDD7, 0, 0, 0, x_ext & 0xFFFF, y_ext & 0xFFFF, 2540, 0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= struct.unpack_from("<H", words, i)[0]
    return words + struct.pack("<H", checksum)
