#!/usr/bin/env python3
"""Writes the seed corpus: a few runs, written out event by event, that
together reach every screen, every kind of event and the end of the run.
The byte format is the one README.md describes. Run it from anywhere; it
rewrites corpus/ next to this file."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# Realistic metrics (width, height in pixels) at 8.25, 14, 24 and 72 points.
DESKTOP = [(7, 11), (11, 17), (19, 32), (58, 96)]


def header(width, height, seed, metrics=DESKTOP):
    out = struct.pack("<HHI", width, height, seed)
    for char_width, line_height in metrics:
        out += bytes([min(255, int(char_width * 4)), min(255, int(line_height * 2))])
    return out


def key(code, shift=0, repeats=1):
    return bytes([0, code, shift, repeats - 1])


def enter(shift=0, repeats=1):
    return bytes([1, shift, repeats - 1])


def click(picture, dx=63, dy=63):
    return bytes([2, picture, dx, dy])


def down(x, y):
    return bytes([3]) + struct.pack("<hBhB", int(x), 0, int(y), 0)


def up(x, y):
    return bytes([4]) + struct.pack("<hBhB", int(x), 0, int(y), 0)


def direct(index):
    return bytes([5]) + struct.pack("<h", index)


def resize(width, height):
    return bytes([6]) + struct.pack("<HH", width, height)


def load():
    return bytes([7])


def escape(shift=0):
    return bytes([8, shift])


def three_clicks(order=(0, 1, 2)):
    return b"".join(click(i) for i in order)


runs = {
    # Intro, two whole rounds, Escape, and events after the end.
    "two_rounds": header(1280, 800, 1)
    + enter()
    + three_clicks()
    + enter()
    + three_clicks((2, 2, 0, 1))
    + escape()
    + enter()
    + click(0)
    + direct(1)
    + load(),
    # Every other key, with every modifier mask, on each screen; Enter held
    # down; Enter on the table screen; Escape with modifiers.
    "every_key": header(1920, 1080, 7)
    + b"".join(key(k, k % 8) for k in range(256) if k not in (13, 27))
    + enter(shift=1, repeats=4)
    + b"".join(key(k, 7 - k % 8, 2) for k in range(256) if k not in (13, 27))
    + click(1)
    + enter(shift=2)
    + click(0)
    + click(2)
    + b"".join(key(k, 4) for k in range(256) if k not in (13, 27))
    + enter(shift=4, repeats=3)
    + escape(shift=7),
    # Clicks on the intro's hidden pictures, on the edges of the shown ones,
    # pressed on one and released on another, and direct clicks with indexes
    # that do not exist.
    "clicks": header(1024, 768, 3)
    + click(0)
    + click(1)
    + click(2)
    + direct(-1)
    + direct(3)
    + direct(32767)
    + direct(-32768)
    + enter()
    + down(15, 321)
    + up(15, 321)
    + down(16, 321)
    + up(141, 321)
    + down(141, 321)
    + up(141, 321)
    + down(142, 321)
    + up(142, 321)
    + down(16, 321)
    + up(449, 626)
    + down(449, 626)
    + up(449, 626)
    + direct(2)
    + up(16, 321)
    + down(-32768, -32768)
    + up(32767, 32767)
    + direct(0)
    + enter()
    + escape(),
    # The window changes size on every screen; Load raised again.
    "resizes": header(1280, 800, 5)
    + load()
    + resize(800, 600)
    + enter()
    + resize(1920, 1080)
    + click(0)
    + click(1)
    + resize(640, 480)
    + click(2)
    + resize(1280, 800)
    + enter()
    + three_clicks()
    + escape(),
    # Windows smaller than one picture, where the pictures overlap, and
    # degenerate metrics.
    "tiny": header(100, 90, 9, [(0, 0), (0, 0), (0, 0), (0, 0)])
    + enter()
    + click(0)
    + click(1)
    + click(2)
    + down(50, 50)
    + up(50, 50)
    + resize(0, 0)
    + enter()
    + down(0, 0)
    + up(0, 0)
    + three_clicks()
    + enter()
    + escape(),
}

corpus = os.path.join(HERE, "corpus")
os.makedirs(corpus, exist_ok=True)
for name, data in runs.items():
    with open(os.path.join(corpus, name), "wb") as f:
        f.write(data)
