#!/usr/bin/env python3
"""Draws the virtual store's item icons (assets/framework/Store/*.png).

Plain Python, no imaging library: each icon is a list of filled shapes (polygons, ellipses,
rounded boxes) painted back to front with 4x4 samples a pixel. Run it after changing a shape;
the PNGs are committed so the game never needs this script.

    python3 tools/make_store_icons.py [OUT_DIR]
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drawkit import hex_color, save_all  # noqa: E402

SIZE = 128


def gem(c, cx, cy, s):
    """A cut gem seen from the front: crown, table and pavilion facets in three shades."""
    top, mid, bottom = cy - 0.55 * s, cy - 0.15 * s, cy + 0.75 * s
    c.polygon([(cx - s, mid), (cx - 0.55 * s, top), (cx + 0.55 * s, top), (cx + s, mid), (cx, bottom)], hex_color("#5b3fd1"))
    c.polygon([(cx - 0.55 * s, top), (cx + 0.55 * s, top), (cx + 0.3 * s, mid), (cx - 0.3 * s, mid)], hex_color("#a894ff"))
    c.polygon([(cx - s, mid), (cx - 0.3 * s, mid), (cx, bottom)], hex_color("#7a5cf0"))
    c.polygon([(cx + 0.3 * s, mid), (cx + s, mid), (cx, bottom)], hex_color("#3f2a9e"))
    c.polygon([(cx - 0.42 * s, top + 0.06 * s), (cx - 0.18 * s, top + 0.06 * s), (cx - 0.36 * s, mid - 0.06 * s)],
              hex_color("#ffffff", 0.7))


def coin(c, cx, cy, r):
    c.ellipse(cx, cy + 0.12 * r, r, r, hex_color("#b7791f"))
    c.ellipse(cx, cy, r, r, hex_color("#f6c443"))
    c.ellipse(cx, cy, 0.72 * r, 0.72 * r, hex_color("#e0a92c"))
    # A stamped bar across the face, brighter at the top.
    c.box(cx - 0.12 * r, cy - 0.45 * r, cx + 0.12 * r, cy + 0.45 * r, 0.08 * r, hex_color("#fff1b8"))
    c.ellipse(cx - 0.35 * r, cy - 0.4 * r, 0.18 * r, 0.12 * r, hex_color("#ffffff", 0.55))


def sack(c, cx, cy, w, h, tint):
    body, tie = hex_color(tint), hex_color("#6b4423")
    c.ellipse(cx, cy + 0.15 * h, w / 2, h / 2, body)
    c.polygon([(cx - 0.18 * w, cy - 0.42 * h), (cx + 0.18 * w, cy - 0.42 * h), (cx + 0.3 * w, cy - 0.1 * h),
               (cx - 0.3 * w, cy - 0.1 * h)], body)
    c.polygon([(cx - 0.3 * w, cy - 0.62 * h), (cx, cy - 0.48 * h), (cx + 0.3 * w, cy - 0.62 * h), (cx + 0.2 * w, cy - 0.4 * h),
               (cx - 0.2 * w, cy - 0.4 * h)], body)
    c.box(cx - 0.22 * w, cy - 0.46 * h, cx + 0.22 * w, cy - 0.36 * h, 0.04 * h, tie)
    c.ellipse(cx - 0.2 * w, cy + 0.02 * h, 0.1 * w, 0.18 * h, hex_color("#ffffff", 0.18))


def gem_pouch(c):
    sack(c, 64, 66, 92, 84, "#c9955c")
    gem(c, 64, 80, 22)


def gem_chest(c):
    c.box(14, 58, 114, 112, 8, hex_color("#8a5a2b"))
    c.box(14, 40, 114, 64, 10, hex_color("#a36b35"))
    for x in (30, 98):
        c.box(x - 5, 40, x + 5, 112, 2, hex_color("#e3b341"))
    c.box(56, 56, 72, 76, 3, hex_color("#e3b341"))
    gem(c, 42, 30, 14)
    gem(c, 66, 24, 17)
    gem(c, 88, 32, 12)


def coin_bag(c):
    sack(c, 64, 66, 92, 84, "#7aa35a")
    coin(c, 64, 82, 21)


def coin_vault(c):
    c.box(12, 18, 116, 114, 12, hex_color("#5d6670"))
    c.box(20, 26, 108, 106, 8, hex_color("#7d8894"))
    c.ellipse(64, 66, 26, 26, hex_color("#3c434b"))
    c.ellipse(64, 66, 18, 18, hex_color("#aab4bf"))
    for a in range(0, 360, 60):
        t = math.radians(a)
        c.ellipse(64 + 22 * math.cos(t), 66 + 22 * math.sin(t), 4, 4, hex_color("#3c434b"))
    coin(c, 98, 100, 16)
    coin(c, 80, 108, 13)


ICONS = {"GemPouch": gem_pouch, "GemChest": gem_chest, "CoinBag": coin_bag, "CoinVault": coin_vault}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "framework", "Store")
    save_all(out, ICONS.items(), SIZE)


if __name__ == "__main__":
    main()
