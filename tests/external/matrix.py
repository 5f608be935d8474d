"""The requests of the outside checks.

Three sets: `decoder_cases` (rendered to PNG through our raster device and
read by two bar-code decoders, bar widths measured), `metafile_cases` (disk
metafiles, placeable and plain, read by three metafile readers) and
`browser_cases` (SVGs of our vector device, shown by a browser).

Every request is a dict of model.Layout's fields (msg, caption, narrow,
reduce, height, ratio, points, orient, flags, dpix, dpiy) plus colours and,
for the decoder cases, the resolution of the raster device.
"""

import itertools
import random

import model

from model import (CBF_BEARER, CBF_CAPTIONBELOW, CBF_CHECKCHAR, CBF_DEVICESNAP, CBF_NOTEXT,
                   CBF_PLACEABLE, CBF_QUIETZONE, CBF_SHOWCHECK, CBF_TEXTABOVE, CBF_AUTOFONT)

# Together these hold all 20 Codabar characters, each of A to D both as start
# and as stop character.  Both decoders want at least two data characters.
MESSAGES = ["A0123B", "B4567C", "C89-$D", "D:/.+A", "a40156b", "B-$:/.+0123D", "D98765C"]
LONG_MESSAGE = "A0123456789-$:/.+B"

DPIS = [203, 300, 600]
NARROWS = [19, 25, 33, 40, 50]  # 0.19 mm to 0.5 mm
RATIOS = [20, 23, 25, 30]
REDUCES = [-20, -10, 0, 5, 10, 15, 20, 25, 30]
ZONES = [("no quiet zone", 0), ("quiet zones", CBF_QUIETZONE),
         ("bearer box", CBF_QUIETZONE | CBF_BEARER), ("bearer bars", CBF_BEARER)]
CHECKS = [("no check", 0), ("check hidden", CBF_CHECKCHAR),
          ("check shown", CBF_CHECKCHAR | CBF_SHOWCHECK)]
TEXTS = [("text below", 0), ("text above", CBF_TEXTABOVE), ("no text", CBF_NOTEXT)]
CAPTIONS = [("", 0), ("Caption above", 0), ("Caption below", CBF_CAPTIONBELOW)]

BLACK, WHITE, TRANSPARENT = 0x000000, 0xFFFFFF, 0xFFFFFFFF


def decoder_cases():
    """Every resolution, narrow width, orientation and ratio; the other options vary.

    The other options are drawn from a fixed-seed generator so that each of
    their values meets every orientation and every resolution (checked by
    coverage_gaps).
    """
    pick = random.Random(20261223)
    cases = []
    grid = itertools.product(DPIS, NARROWS, range(4), RATIOS)
    for i, (dpi, narrow, orient, ratio) in enumerate(grid):
        zone = pick.choice(ZONES)
        check = pick.choice(CHECKS)
        text = pick.choice(TEXTS)
        caption = pick.choice(CAPTIONS)
        req = {
            "msg": MESSAGES[i % len(MESSAGES)],
            "caption": caption[0],
            "narrow": narrow,
            "ratio": ratio,
            "reduce": pick.choice(REDUCES),
            "height": pick.choice([1000, 1270, 1500, 2000]),
            "points": pick.choice([6, 8, 10, 12]),
            "orient": orient,
            "flags": CBF_DEVICESNAP | zone[1] | check[1] | text[1] | caption[1],
            "dpix": dpi,
            "dpiy": dpi,
            "crbar": BLACK,
            "crback": pick.choice([WHITE, TRANSPARENT]),
            "crtext": BLACK,
        }
        cases.append(("png-%03d" % i, dpi, req))
    # The whole character set in one symbol, unsnapped, and the extremes of the
    # reduction at the finest and coarsest widths.
    extra = [
        (300, {"msg": LONG_MESSAGE, "narrow": 25, "ratio": 25, "orient": 0, "flags": 0}),
        (600, {"msg": LONG_MESSAGE, "narrow": 19, "ratio": 30, "orient": 3,
               "flags": CBF_DEVICESNAP | CBF_CHECKCHAR | CBF_QUIETZONE}),
        (203, {"msg": LONG_MESSAGE, "narrow": 33, "ratio": 20, "orient": 1, "reduce": 30,
               "flags": CBF_DEVICESNAP | CBF_QUIETZONE | CBF_BEARER | CBF_AUTOFONT}),
        (203, {"msg": "A0123B", "narrow": 19, "ratio": 20, "reduce": 30, "orient": 0,
               "flags": CBF_DEVICESNAP}),
        (203, {"msg": "A0123B", "narrow": 19, "ratio": 20, "reduce": -20, "orient": 2,
               "flags": CBF_DEVICESNAP}),
        (600, {"msg": "C89-$D", "narrow": 50, "ratio": 30, "reduce": 30, "orient": 1,
               "flags": CBF_DEVICESNAP | CBF_CHECKCHAR}),
        (600, {"msg": "C89-$D", "narrow": 50, "ratio": 30, "reduce": -20, "orient": 3,
               "flags": CBF_DEVICESNAP | CBF_CHECKCHAR | CBF_SHOWCHECK}),
        (300, {"msg": "D:/.+A", "narrow": 33, "ratio": 25, "reduce": 0, "orient": 2,
               "caption": "Both bands", "flags": CBF_TEXTABOVE | CBF_CAPTIONBELOW}),
    ]
    for j, (dpi, req) in enumerate(extra):
        full = {"caption": "", "reduce": 0, "height": 1500, "points": 10, "dpix": dpi,
                "dpiy": dpi, "crbar": BLACK, "crback": WHITE, "crtext": BLACK}
        full.update(req)
        cases.append(("png-x%02d" % j, dpi, full))
    return cases


# Colour schemes of the metafile corpus: (name, bar, background, text); dark
# on light so that a scan of the readers' output still decodes, and none of
# them an SVG colour keyword, which the readers would write by name.
SCHEMES = [
    ("black on white", BLACK, WHITE, BLACK),
    ("dark blue on cream", 0x703018, 0xD0F0F8, 0x101070),
    ("dark green, transparent", 0x205010, TRANSPARENT, 0x402040),
    ("dark red on light grey", 0x101070, 0xE8E4E0, 0x000000),
]
METAFILE_VARIANTS = [
    ("plain symbol", "A40156B", "", 0),
    ("bearer box, caption above", "B-$:/.+0123D", "Caption above",
     CBF_QUIETZONE | CBF_BEARER),
    ("bearer bars, text above, caption below", "C89-$D", "Below",
     CBF_BEARER | CBF_TEXTABOVE | CBF_CAPTIONBELOW),
    ("check shown, quiet zones", "D98765C", "", CBF_QUIETZONE | CBF_CHECKCHAR | CBF_SHOWCHECK),
]


def metafile_cases():
    """Every orientation, both forms, every colour scheme and variant."""
    cases = []
    for orient, placeable, v in itertools.product(range(4), (True, False),
                                                  range(len(METAFILE_VARIANTS))):
        name, msg, caption, flags = METAFILE_VARIANTS[v]
        scheme = SCHEMES[(v + orient) % len(SCHEMES)]
        req = {
            "msg": msg, "caption": caption, "narrow": 33, "ratio": 25,
            "reduce": [0, 10, -10, 20][(v + orient) % 4], "height": 1500, "points": 10,
            "orient": orient, "flags": flags | (CBF_PLACEABLE if placeable else 0),
            "dpix": 0, "dpiy": 0, "crbar": scheme[1], "crback": scheme[2], "crtext": scheme[3],
        }
        form = "placeable" if placeable else "plain"
        cases.append(("wmf-%d-%s-%d" % (orient, form, v), "%s, %s" % (name, scheme[0]), req))
    return cases


def browser_cases():
    """A few SVGs of the vector device: each orientation once."""
    cases = []
    for orient in range(4):
        name, msg, caption, flags = METAFILE_VARIANTS[orient]
        req = {
            "msg": msg, "caption": caption, "narrow": 33, "ratio": 25, "reduce": 10,
            "height": 1500, "points": 10, "orient": orient, "flags": flags,
            "dpix": 0, "dpiy": 0, "crbar": BLACK, "crback": WHITE if orient % 2 else TRANSPARENT,
            "crtext": BLACK,
        }
        cases.append(("svg-%d" % orient, name, req))
    return cases


def coverage_gaps(cases):
    """(factor, value, orientation or dpi) triples that no decoder case within the
    symbology's ratio range holds."""
    def factors(dpi, req):
        flags = req["flags"]
        yield "reduce", req["reduce"]
        yield "zone", flags & (CBF_QUIETZONE | CBF_BEARER)
        yield "check", flags & (CBF_CHECKCHAR | CBF_SHOWCHECK)
        yield "text", flags & (CBF_TEXTABOVE | CBF_NOTEXT)
        yield "caption", (bool(req["caption"]), flags & CBF_CAPTIONBELOW)
        yield "transparent", req["crback"] == TRANSPARENT

    seen = set()
    wanted = set()
    for _, dpi, req in cases:
        lay = model.Layout(req)
        if model.outside_ratio_range(lay) or model.under_two_dots(lay, dpi):
            continue  # only symbols the decoders must read count here
        for name, value in factors(dpi, req):
            seen.add((name, value, "orient", req["orient"]))
            seen.add((name, value, "dpi", dpi))
            for o in range(4):
                wanted.add((name, value, "orient", o))
            for d in DPIS:
                wanted.add((name, value, "dpi", d))
    return sorted(wanted - seen, key=str)
