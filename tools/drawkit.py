"""The asset scripts' drawing kit, plain Python: a filled-shape canvas (polygons, ellipses,
rounded boxes painted back to front with SAMPLES x SAMPLES samples a pixel) and a PNG encoder.
"""

import math
import os
import struct
import zlib

SAMPLES = 4


def encode_png(width, height, rows, alpha):
    """A PNG of 8-bit RGB(A) `rows`, each row led by its filter byte (0)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def hex_color(h, a=1.0):
    return (int(h[1:3], 16) / 255, int(h[3:5], 16) / 255, int(h[5:7], 16) / 255, a)


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]

    def fill(self, inside, box, color):
        """Blends `color` over the pixels of `box` by the share of samples `inside` accepts."""
        x0, y0, x1, y1 = (max(0, int(math.floor(box[0]))), max(0, int(math.floor(box[1]))),
                          min(self.size, int(math.ceil(box[2])) + 1), min(self.size, int(math.ceil(box[3])) + 1))
        step = 1.0 / SAMPLES
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside(x + (sx + 0.5) * step, y + (sy + 0.5) * step):
                            hits += 1
                if not hits:
                    continue
                a = color[3] * hits / (SAMPLES * SAMPLES)
                p = self.px[y * self.size + x]
                out_a = a + p[3] * (1 - a)
                for i in range(3):
                    p[i] = (color[i] * a + p[i] * p[3] * (1 - a)) / out_a if out_a > 0 else 0
                p[3] = out_a

    def polygon(self, points, color):
        xs, ys = [p[0] for p in points], [p[1] for p in points]

        def inside(x, y):
            odd = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    odd = not odd
                j = i
            return odd

        self.fill(inside, (min(xs), min(ys), max(xs), max(ys)), color)

    def ellipse(self, cx, cy, rx, ry, color):
        self.fill(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1, (cx - rx, cy - ry, cx + rx, cy + ry), color)

    def box(self, x0, y0, x1, y1, r, color):
        def inside(x, y):
            qx = max(x0 + r - x, 0, x - (x1 - r))
            qy = max(y0 + r - y, 0, y - (y1 - r))
            return x0 <= x <= x1 and y0 <= y <= y1 and qx * qx + qy * qy <= r * r

        self.fill(inside, (x0, y0, x1, y1), color)

    def png(self):
        rows = b""
        for y in range(self.size):
            row = bytearray([0])
            for x in range(self.size):
                p = self.px[y * self.size + x]
                row += bytes(int(round(max(0, min(1, c)) * 255)) for c in p)
            rows += bytes(row)

        return encode_png(self.size, self.size, rows, alpha=True)


def save_all(out, drawings, size):
    """Draws each (name, draw) on its own canvas and writes OUT/name.png."""
    os.makedirs(out, exist_ok=True)
    for name, draw in drawings:
        c = Canvas(size)
        draw(c)
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(c.png())
        print("wrote", os.path.join(out, name + ".png"))
