#!/usr/bin/env python3
"""Draws the character selection's portraits (assets/framework/Characters/*.png).

Plain Python, no imaging library: the same filled-shape canvas as the store's icons. Each miner
is a bust on a round backdrop, told apart by headgear and clothes. Run it after changing a
shape; the PNGs are committed so the game never needs this script.

    python3 tools/make_portraits.py [OUT_DIR]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drawkit import hex_color, save_all  # noqa: E402

SIZE = 128
SKIN = "#e8b48f"


def bust(c, backdrop, shirt, collar):
    c.ellipse(64, 64, 60, 60, hex_color(backdrop))
    c.ellipse(64, 60, 52, 52, hex_color("#ffffff", 0.12))
    # Shoulders, then neck and head over them.
    c.box(22, 94, 106, 140, 26, hex_color(shirt))
    c.polygon([(50, 94), (78, 94), (64, 112)], hex_color(collar))
    c.box(55, 76, 73, 100, 6, hex_color("#d29c78"))
    c.ellipse(64, 62, 22, 26, hex_color(SKIN))
    c.ellipse(42, 64, 4, 7, hex_color(SKIN))
    c.ellipse(86, 64, 4, 7, hex_color(SKIN))


def face(c, smile="#8a3b2a"):
    c.ellipse(55, 62, 3, 3.5, hex_color("#2b2b33"))
    c.ellipse(73, 62, 3, 3.5, hex_color("#2b2b33"))
    c.box(56, 75, 72, 78, 1.5, hex_color(smile))


def rookie(c):
    bust(c, "#2f6f8f", "#e07b2a", "#f3d7a8")
    face(c)
    # A hard hat with a brim.
    c.ellipse(64, 46, 25, 18, hex_color("#f2c12e"))
    c.box(36, 44, 92, 51, 3, hex_color("#d9a514"))
    c.box(61, 29, 67, 44, 2, hex_color("#ffe07a"))


def technician(c):
    bust(c, "#3b5b3a", "#3f6fb5", "#dfe6f0")
    c.ellipse(64, 44, 23, 14, hex_color("#4a3424"))
    face(c)
    # Goggles pushed up on the brow and a headset.
    c.box(44, 44, 84, 50, 3, hex_color("#2b2b33"))
    c.ellipse(54, 47, 7, 5, hex_color("#7fd3f0"))
    c.ellipse(74, 47, 7, 5, hex_color("#7fd3f0"))
    c.box(38, 56, 46, 72, 3, hex_color("#2b2b33"))
    c.box(82, 56, 90, 72, 3, hex_color("#2b2b33"))
    # A pocket with a screwdriver.
    c.box(76, 108, 92, 122, 2, hex_color("#335d9a"))
    c.box(81, 100, 84, 110, 1, hex_color("#e04a3a"))


def tycoon(c):
    bust(c, "#6b3f7a", "#23232b", "#ffffff")
    c.polygon([(56, 96), (64, 101), (56, 106)], hex_color("#c0392b"))
    c.polygon([(72, 96), (64, 101), (72, 106)], hex_color("#c0392b"))
    face(c)
    # A top hat with a gold band, and a moustache.
    c.box(38, 38, 90, 44, 3, hex_color("#1a1a20"))
    c.box(46, 10, 82, 40, 3, hex_color("#1a1a20"))
    c.box(46, 31, 82, 37, 0, hex_color("#d4a93a"))
    c.ellipse(58, 72, 7, 3, hex_color("#5a3a22"))
    c.ellipse(70, 72, 7, 3, hex_color("#5a3a22"))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "framework",
                                                             "Characters")
    save_all(out, (("Rookie", rookie), ("Technician", technician), ("Tycoon", tycoon)), SIZE)


if __name__ == "__main__":
    main()
