"""The oracle checked against the worked figures of the library's rules.

Every expected value here is one of those published figures (or follows from
one by hand), so a slip in model.py shows before it can pass or fail a
reader's verdict.  Run: python3 -m unittest model_test (from this folder).
"""

import unittest

import model
from model import CBF_BEARER, CBF_CHECKCHAR, CBF_DEVICESNAP, CBF_QUIETZONE


def layout(**req):
    req.setdefault("flags", 0)
    req.setdefault("msg", "A1B")
    return model.Layout(req)


class WidthTest(unittest.TestCase):
    def test_widths(self):
        rows = [
            # narrow, lRatio, flags, orient, dpiX, dpiY, (n, w), why
            (33, 25, 0, 0, 0, 0, (33, 82), "82.5 rounds to even"),
            (35, 25, 0, 0, 0, 0, (35, 88), "87.5 rounds to even"),
            (0, 0, 0, 0, 0, 0, (33, 82), "defaults"),
            (5, 23, 0, 0, 0, 0, (5, 11), "2.3 is just below 2.3 in single precision"),
            (5, 29, 0, 0, 0, 0, (5, 15), "2.9 is just above 2.9 in single precision"),
            (5, 25, 0, 0, 0, 0, (5, 12), "12.5 to even"),
            (5, 27, 0, 0, 0, 0, (5, 14), "13.5 to even"),
            (33, 25, CBF_DEVICESNAP, 0, 72, 0, (35, 105), "one dot, ratio 2.5 gives three"),
            (33, 25, CBF_DEVICESNAP, 0, 96, 0, (26, 78), "d 1.247 is below 1.25"),
            (33, 25, CBF_DEVICESNAP, 0, 300, 0, (34, 85), "whole dots at 300 dpi"),
            (33, 25, CBF_DEVICESNAP, 0, 600, 0, (34, 80), "8 and 19 dots"),
            (33, 25, CBF_DEVICESNAP, 0, 1200, 0, (34, 83), "whole dots at 1200 dpi"),
            (10, 25, CBF_DEVICESNAP, 0, 300, 0, (8, 24), "one dot, three dots wide"),
            (10, 24, CBF_DEVICESNAP, 0, 300, 0, (8, 16), "one dot, two dots wide below 2.5"),
            (5, 25, CBF_DEVICESNAP, 0, 635, 0, (4, 12), "d exactly 1.25"),
            (5, 24, CBF_DEVICESNAP, 0, 635, 0, (4, 12), "d exactly 1.25, whole dots"),
            (7, 25, CBF_DEVICESNAP, 0, 508, 0, (5, 15), "ratio x d just below 3.5"),
            (3, 25, CBF_DEVICESNAP, 0, 1016, 0, (2, 6), "u exactly 2.5, halves to even"),
            (3, 24, CBF_DEVICESNAP, 0, 1016, 0, (2, 4), "u exactly 2.5, two dots wide"),
            (500, 30, CBF_DEVICESNAP, 0, 72, 0, (494, 1517), "the widest element"),
            (33, 25, CBF_DEVICESNAP, 1, 600, 72, (35, 105), "odd orientation snaps at dpiY"),
            (33, 25, CBF_DEVICESNAP, 2, 600, 72, (34, 80), "even orientation snaps at dpiX"),
        ]
        for narrow, ratio, flags, orient, dx, dy, want, why in rows:
            with self.subTest(why=why):
                self.assertEqual(model.widths(narrow, ratio, flags, orient, dx, dy), want)
        self.assertEqual(model.widths(498, 25, CBF_DEVICESNAP, 0, 74, 0)[0], 515)


class EncoderTest(unittest.TestCase):
    def test_check_character(self):
        rows = [
            ("A37859B", "A37859+B", "sum 65"),
            ("A+B", "A+0B", "sum 48, a multiple of 16"),
            ("D12345678901234567890D", "D123456789012345678900D", "sum 128"),
        ]
        for msg, want, why in rows:
            with self.subTest(why=why):
                self.assertEqual(model.encode(msg, CBF_CHECKCHAR)[0], want)

    def test_elements_and_quiet_zones(self):
        _, elements, q = model.encode("a1b", 0)
        self.assertEqual(elements, "31423231" + "31314231" + "32323141")
        self.assertEqual(q, 0)
        self.assertEqual(model.encode("A1B", CBF_QUIETZONE)[2], 10)
        self.assertEqual(model.encode("A1B", CBF_QUIETZONE | CBF_BEARER)[2], 12)
        self.assertEqual(model.encode("A1B", CBF_BEARER)[2], 0)
        for bad in ("1A", "A1", "A1C1B", "A1E1B", "A 1B"):
            with self.subTest(msg=bad):
                self.assertRaises(ValueError, model.encode, bad, 0)


class LayoutTest(unittest.TestCase):
    def test_text_heights(self):
        for points, want in ((10, 353), (12, 423), (72, 2540), (1000, 35280)):
            self.assertEqual(layout(points=points).IB, want)
        for height, want in ((2540, 423), (100, 16), (20000, 3333)):
            self.assertEqual(layout(height=height, flags=model.CBF_AUTOFONT).IB, want)

    def test_reduction_rounds_to_even(self):
        for narrow, reduce, want in ((10, 5, 0), (30, 5, 2), (10, 25, 2), (10, -15, -2)):
            self.assertEqual(layout(narrow=narrow, reduce=reduce).r, want)

    def test_bearers_without_quiet_zones_span_the_bars(self):
        for orient, lo, hi, axis in ((2, "n", "W", 0), (1, "-(W-n)", "0", 1), (3, "-W", "-n", 1)):
            lay = layout(flags=CBF_BEARER, orient=orient)
            n, W = lay.n, lay.W
            want = {"n": n, "W": W, "-(W-n)": -(W - n), "0": 0, "-W": -W, "-n": -n}
            for rect in lay.frame_bearers():
                self.assertEqual((rect[axis], rect[axis + 2]), (want[lo], want[hi]))

    def test_bearers_recorded_in_each_orientations_order(self):
        # Which bearer comes first in each orientation, told apart by where
        # it lies in the frame: the lower bearer bar covers the bottom k of the
        # bars, the box ends the outer k of each quiet zone.
        flags = CBF_BEARER | CBF_QUIETZONE
        rows = [
            (0, ["upper", "lower", "start", "stop"]),
            (1, ["lower", "upper", "start", "stop"]),
            (2, ["lower", "upper", "stop", "start"]),
            (3, ["upper", "lower", "stop", "start"]),
        ]
        for orient, order in rows:
            with self.subTest(orient=orient):
                lay = layout(flags=flags, orient=orient)
                k, T, h, W = 2 * lay.n, lay.T, lay.h, lay.W
                upright = {"upper": (0, -T, W, -T - k), "lower": (0, -T - h + k, W, -T - h),
                           "start": (0, -T, k, -T - h), "stop": (W - k, -T, W, -T - h)}
                want = [lay.frame_rect(upright[name]) for name in order]
                self.assertEqual(lay.frame_bearers(), want)

    def test_first_bar_after_quiet_zone(self):
        lay = layout(flags=CBF_QUIETZONE)
        self.assertEqual(lay.bars[0][0], 10 * lay.n)

    def test_frame_filled_in_every_orientation(self):
        for orient in range(4):
            lay = layout(orient=orient, caption="x")
            rect = lay.frame_rect((0, 0, lay.W, -lay.H))
            self.assertEqual(rect, (0, -lay.FH, lay.FW, 0))


class DeviceTest(unittest.TestCase):
    def test_viewport(self):
        lay = layout()
        lay.FW, lay.FH = 4000, 1500
        dev = model.Device(2400, 3300, 203, 279)
        self.assertEqual(dev.viewport(lay, 1.0, 0.5), (300, 150, 473, 177))
        dev = model.Device(512, 512, 256, 256)
        lay.FW = 4025
        self.assertEqual(dev.viewport(lay, -0.5, 2.0)[::2], (-25, 80))
        lay.FW = 4075
        self.assertEqual(dev.viewport(lay, 0, 2.0)[1:3], (102, 82))

    def test_pixel_edges(self):
        self.assertEqual(model.pixel_edges(model.Fraction(5, 2)), {2, 3})
        self.assertEqual(model.pixel_edges(2.4), {2})
        self.assertEqual(model.pixel_edges(2.6), {3})
        self.assertEqual(model.pixel_edges(3), {3})

    def test_placeable_header(self):
        want = bytes.fromhex("D7CDC69A 00000000 0000 8813 DC05 EC09 00000000 A948".replace(" ", ""))
        self.assertEqual(model.placeable_header(5000, 1500), want)


if __name__ == "__main__":
    unittest.main()
