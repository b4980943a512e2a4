#!/usr/bin/env python3
"""The computer's desktop wallpaper: a deep blue-to-teal sky over a faint hexagon grid that
fades in towards the right (the apps' buttons stand on the left), and a soft glow where the
windows open. Plain Python, no image libraries. Run from the repository root:

    python3 tools/make_wallpaper.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drawkit import encode_png  # noqa: E402

W, H = 960, 540
OUT = "assets/game/Computer/Wallpaper.png"


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def hex_edge(x, y, size):
    """Distance (in pixels) to the nearest edge of a pointy-top hexagon grid cell."""
    # Axial coordinates of the point, rounded to the nearest cell centre.
    q = (math.sqrt(3) / 3 * x - y / 3) / size
    r = (2 / 3 * y) / size
    cx, cz = q, r
    cy = -cx - cz
    rx, ry, rz = round(cx), round(cy), round(cz)
    dx, dy, dz = abs(rx - cx), abs(ry - cy), abs(rz - cz)
    if dx > dy and dx > dz:
        rx = -ry - rz
    elif dy > dz:
        ry = -rx - rz
    else:
        rz = -rx - ry
    px = size * math.sqrt(3) * (rx + rz / 2)
    py = size * 1.5 * rz
    ox, oy = abs(x - px), abs(y - py)
    # The hexagon's apothem minus the point's distance along the three edge normals.
    apothem = size * math.sqrt(3) / 2
    d = max(ox, ox * 0.5 + oy * math.sqrt(3) / 2)
    return apothem - d


def pixel(x, y):
    u, v = x / (W - 1), y / (H - 1)
    top, bottom = (0.05, 0.12, 0.24), (0.05, 0.30, 0.38)
    c = mix(top, bottom, min(1.0, 0.65 * v + 0.35 * u))
    # A soft glow behind where the windows open.
    gx, gy = 0.62 * W, 0.45 * H
    g = math.exp(-(((x - gx) / (0.42 * W)) ** 2 + ((y - gy) / (0.5 * H)) ** 2))
    c = mix(c, (0.16, 0.52, 0.66), 0.55 * g)
    # The grid: thin lines, brighter to the right.
    e = hex_edge(x + 0.5, y + 0.5, 34.0)
    line = max(0.0, 1.0 - e / 1.2)
    fade = max(0.0, min(1.0, (u - 0.18) / 0.5))
    c = mix(c, (0.45, 0.8, 0.9), 0.16 * line * fade)
    # Gentle vignette at the corners.
    k = 1.0 - 0.25 * ((u - 0.5) ** 2 + (v - 0.5) ** 2)
    return tuple(int(max(0, min(255, round(255 * ch * k)))) for ch in c)


def main():
    rows = bytearray()
    for y in range(H):
        rows.append(0)
        for x in range(W):
            rows.extend(pixel(x, y))
    with open(OUT, "wb") as f:
        f.write(encode_png(W, H, bytes(rows), alpha=False))
    print(OUT, W, "x", H)


if __name__ == "__main__":
    main()
