#!/usr/bin/env python3
"""Builds assets/desktop/models.json (boxes per model) from assets/desktop/model_params.json.

Every model is a list of boxes in metres around its object's box centre (x right, y up, the
front at -z). The renderer scales a model to the collider it stands for, so a product keeps its
catalogue size. Run from the repository root after editing the parameters:

    python3 tools/make_models.py
"""
import json
import math
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
PARAMS = ROOT / "assets/desktop/model_params.json"
OUT = ROOT / "assets/desktop/models.json"


class Model:
    def __init__(self, size):
        self.size = list(size)
        self.parts = []

    def box(self, size, at, mat, turn=0.0, spin=None, blink=False):
        part = {"s": [round(v, 4) for v in size], "o": [round(v, 4) for v in at], "m": mat}
        if turn:
            part["ry"] = round(turn, 2)
        if spin is not None:
            part["spin"] = [round(v, 4) for v in spin]
        if blink:
            part["blink"] = True
        self.parts.append(part)

    def bottom(self):
        return -self.size[1] / 2

    def fan(self, centre, radius, blades, frame_mat, blade_mat, up=True, hub_mat="plastic_black"):
        """A fan lying in the xz plane (axis y) at `centre`; blades spin about the axis."""
        cx, cy, cz = centre
        t = 0.006
        if frame_mat:
            for dx, dz, sx, sz in ((0, -radius, 2 * radius + t, t), (0, radius, 2 * radius + t, t),
                                   (-radius, 0, t, 2 * radius), (radius, 0, t, 2 * radius)):
                self.box((sx, t * 1.5, sz), (cx + dx, cy, cz + dz), frame_mat)
        self.box((radius * 0.45, t * 2.2, radius * 0.45), (cx, cy + t * 0.3, cz), hub_mat, spin=centre)
        for i in range(blades):
            a = 360.0 * i / blades + 12
            r = radius * 0.55
            rad = math.radians(a)
            self.box((radius * 0.72, t, radius * 0.26), (cx + math.cos(rad) * r, cy, cz - math.sin(rad) * r),
                     blade_mat, turn=a + 18, spin=centre)

    def standing_fan(self, centre, radius, blades, blade_mat):
        """A fan facing -z (axis z), as rig fans stand; its object turns it."""
        cx, cy, cz = centre
        t = 0.008
        for dx, dy, sx, sy in ((0, -radius, 2 * radius + t, t), (0, radius, 2 * radius + t, t),
                               (-radius, 0, t, 2 * radius), (radius, 0, t, 2 * radius)):
            self.box((sx, sy, t * 2), (cx + dx, cy + dy, cz), "plastic_black")
        self.box((radius * 0.4, radius * 0.4, t * 2.4), (cx, cy, cz - t * 0.2), "plastic_black")
        for i in range(blades):
            a = 2 * math.pi * i / blades
            r = radius * 0.52
            # Blades in the xy plane: long along their radius.
            sx, sy = (radius * 0.74, radius * 0.24) if i % 2 == 0 else (radius * 0.24, radius * 0.74)
            if blades != 4:
                sx, sy = radius * 0.5, radius * 0.5
            self.box((sx, sy, t), (cx + math.cos(a) * r, cy + math.sin(a) * r, cz), blade_mat)


def rack(p):
    w, h, d = p["size"]
    m = Model((w, h, d))
    b = m.bottom()
    post = p.get("post", 0.03)
    for sx in (-1, 1):
        for sz in (-1, 1):
            m.box((post, h, post), (sx * (w / 2 - post / 2), 0, sz * (d / 2 - post / 2)), p["frame"])
    m.box((w, 0.02, d), (0, b + 0.01, 0), p["frame"])
    m.box((w, 0.015, d), (0, -b - 0.0075, 0), p["top"])
    shelves = p["shelves"]
    for i in range(1, shelves + 1):
        y = b + h * i / (shelves + 1)
        for sz in (-1, 1):
            m.box((w - 2 * post, 0.012, 0.02), (0, y, sz * (d / 2 - post / 2)), p["rail"])
        for k in range(p.get("slots", 3)):
            x = -w / 2 + post + (w - 2 * post) * (k + 0.5) / p.get("slots", 3)
            m.box((0.012, 0.008, d - 2 * post), (x, y, 0), p["rail"])
    for sx in (-1, 1):
        for i in range(p.get("sideRails", 2)):
            y = b + h * (i + 1) / (p.get("sideRails", 2) + 1)
            m.box((0.012, 0.02, d - 2 * post), (sx * (w / 2 - post / 2), y, 0), p["rail"])
    if p.get("back"):
        m.box((w - 2 * post, h - 0.04, 0.01), (0, 0, d / 2 - 0.01), p["back"])
        for i in range(p.get("vents", 0)):
            y = b + 0.08 + (h - 0.16) * i / max(1, p["vents"] - 1)
            m.box((w * 0.6, 0.012, 0.012), (0, y, d / 2 - 0.018), "metal_dark")
    if p.get("sides"):
        for sx in (-1, 1):
            m.box((0.01, h - 0.04, d - 2 * post), (sx * (w / 2 - 0.005), 0, 0), p["sides"])
    for i in range(p.get("leds", 0)):
        x = -w / 2 + post + 0.02 + i * 0.03
        m.box((0.014, 0.014, 0.006), (x, -b - 0.04, -d / 2 - 0.004), p.get("led", "led_green"), blink=True)
    for sx in (-1, 1):
        for sz in (-1, 1):
            m.box((post * 1.6, 0.02, post * 1.6), (sx * (w / 2 - post / 2), b - 0.005, sz * (d / 2 - post / 2)), "rubber")
    return m


def motherboard(p):
    w, h, d = p["size"]
    m = Model((w, h, d))
    b = m.bottom()
    y = b + 0.006
    m.box((w, 0.012, d), (0, y, 0), p["pcb"])
    top = y + 0.006
    m.box((0.07, 0.01, 0.07), (-0.04, top + 0.005, -0.04), "socket")
    m.box((0.05, 0.004, 0.05), (-0.04, top + 0.012, -0.04), "aluminium")
    m.box((0.004, 0.008, 0.06), (-0.08, top + 0.004, -0.04), "aluminium")
    for i in range(p["ramSlots"]):
        m.box((0.012, 0.012, 0.2), (0.05 + i * 0.02, top + 0.006, -0.01), p.get("slot", "slot_black"))
    for i in range(p["pcieSlots"]):
        m.box((0.16, 0.012, 0.012), (-0.05, top + 0.006, 0.04 + i * 0.035), p.get("slot", "slot_black"))
        m.box((0.05, 0.012, 0.012), (0.07, top + 0.006, 0.04 + i * 0.035), p.get("slot", "slot_black"))
    m.box((0.05, 0.02 * p.get("sinkHeight", 1), 0.05), (0.06, top + 0.01 * p.get("sinkHeight", 1), 0.1), p["sink"])
    m.box((0.1, 0.018 * p.get("sinkHeight", 1), 0.025), (-0.04, top + 0.009 * p.get("sinkHeight", 1), -0.105), p["sink"])
    m.box((0.025, 0.018 * p.get("sinkHeight", 1), 0.08), (-0.115, top + 0.009 * p.get("sinkHeight", 1), -0.04), p["sink"])
    m.box((0.03, 0.04, 0.14), (-0.135, top + 0.02, 0.04), "metal_dark")
    for i in range(p.get("caps", 6)):
        m.box((0.008, 0.014, 0.008), (-0.1 + i * 0.012, top + 0.007, -0.075), "capacitor")
    m.box((0.012, 0.012, 0.05), (0.135, top + 0.006, 0.0), "connector_white")
    for i in range(p.get("leds", 0)):
        m.box((0.012, 0.004, 0.012), (0.12, top + 0.002, -0.12 + i * 0.02), p.get("led", "led_blue"), blink=True)
    return m


def cpu(p):
    w, h, d = p["size"]
    m = Model((w, h, d))
    b = m.bottom()
    m.box((0.11, 0.006, 0.11), (0, b + 0.003, 0), "substrate")
    m.box((0.09, 0.006, 0.09), (0, b + 0.009, 0), "aluminium")
    c = p["cooler"]
    base = b + 0.012
    m.box((0.1, 0.008, 0.1), (0, base + 0.004, 0), "copper")
    fh = c["height"]
    for i in range(c["fins"]):
        z = -c["depth"] / 2 + c["depth"] * (i + 0.5) / c["fins"]
        m.box((c["width"], fh, 0.004), (0, base + 0.008 + fh / 2, z), c.get("fin", "aluminium"))
    for i in range(c.get("pipes", 0)):
        x = -c["width"] / 2 + c["width"] * (i + 0.5) / c["pipes"]
        m.box((0.008, fh + 0.012, 0.008), (x, base + 0.008 + fh / 2, -c["depth"] / 2 - 0.006), "copper")
    top = base + 0.008 + fh + 0.004
    for k in range(c["fans"]):
        x = 0 if c["fans"] == 1 else (-0.055 + 0.11 * k)
        m.fan((x, top, 0), c["fanRadius"], 7, "plastic_black", c.get("blade", "blade_grey"))
    if c.get("leds"):
        m.box((c["width"] * 0.9, 0.004, 0.006), (0, top + 0.004, -c["depth"] / 2 - 0.004), c.get("led", "led_blue"), blink=True)
    return m


def gpu(p):
    w, h, d = p["size"]
    m = Model((w, h, d))
    b = m.bottom()
    m.box((w * 0.96, 0.008, d * 0.92), (0, b + 0.01, 0), p.get("pcb", "pcb_black"))
    m.box((w * 0.7, 0.01, 0.012), (0.02, b + 0.004, d * 0.46 - 0.006), "gold")
    m.box((0.006, h * 0.85, d), (-w / 2 + 0.003, b + h * 0.425, 0), "aluminium")
    fins = max(8, int(w / 0.012))
    for i in range(fins):
        x = -w / 2 + 0.02 + (w - 0.04) * i / (fins - 1)
        m.box((0.003, h * 0.35, d * 0.88), (x, b + 0.014 + h * 0.175, 0), "aluminium")
    sh = b + 0.014 + h * 0.35
    m.box((w * 0.97, 0.012, d * 0.95), (0.003, sh + 0.006, 0), p["shroud"])
    m.box((w * 0.97, h * 0.3, 0.008), (0.003, sh - h * 0.15, -d * 0.475), p["shroud"])
    m.box((w * 0.97, h * 0.3, 0.008), (0.003, sh - h * 0.15, d * 0.475), p["shroud"])
    if p.get("stripe"):
        m.box((w * 0.9, 0.004, 0.01), (0.003, sh + 0.013, -d * 0.4), p["stripe"])
    fans = p["fans"]
    r = min(d * 0.42, (w * 0.9 / fans) / 2 * 0.95)
    for k in range(fans):
        x = -w * 0.45 + w * 0.9 * (k + 0.5) / fans + 0.01
        m.fan((x, sh + 0.016, 0), r, p.get("blades", 9), p["ring"], p.get("blade", "blade_grey"))
    for i in range(p.get("leds", 0)):
        m.box((w * 0.8 / p["leds"], 0.008, 0.004), (-w * 0.4 + w * 0.8 * (i + 0.5) / p["leds"], sh - 0.01, -d * 0.48 - 0.002),
              p.get("led", "led_white"), blink=True)
    return m


def psu(p):
    w, h, d = p["size"]
    m = Model((w, h, d))
    cw, ch, cd = w * 0.72, h * 0.86, d * 0.72
    y0 = m.bottom() + ch / 2
    m.box((cw, ch, cd), (0, y0, 0), p["casing"])
    top = y0 + ch / 2
    r = min(cw, cd) * 0.38
    m.fan((0, top + 0.002, 0), r, 7, None, "blade_black")
    for i in range(7):
        z = -r + 2 * r * i / 6
        m.box((2 * r, 0.004, 0.004), (0, top + 0.008, z), p["grille"])
    m.box((2 * r + 0.01, 0.004, 0.006), (0, top + 0.008, -r - 0.004), p["grille"])
    for i in range(6):
        y = y0 - ch / 2 + 0.012 + (ch - 0.024) * i / 5
        m.box((cw * 0.8, 0.004, 0.004), (0, y, -cd / 2 - 0.002), p["grille"])
    m.box((0.03, 0.02, 0.004), (cw * 0.3, y0, -cd / 2 - 0.004), "plastic_black")
    m.box((cw * 0.5, ch * 0.4, 0.003), (0, y0, cd / 2 + 0.0015), p["badge"])
    m.box((0.012, 0.012, 0.004), (-cw * 0.38, y0 + ch * 0.3, -cd / 2 - 0.004), p.get("led", "led_green"), blink=True)
    for i in range(p.get("cables", 2)):
        m.box((0.012, 0.012, 0.05), (-cw * 0.3 + i * 0.02, y0 - ch * 0.2, cd / 2 + 0.025), "plastic_black")
    return m


def ram(p):
    w, h, d = p["size"]
    m = Model((w, h, d))
    b = m.bottom()
    n = p["sticks"]
    for k in range(n):
        z = -0.03 * (n - 1) / 2 + 0.03 * k
        sh = h * 0.6
        m.box((w * 0.9, sh, 0.006), (0, b + sh / 2 + 0.004, z), p["pcb"])
        m.box((w * 0.86, 0.006, 0.0065), (0, b + 0.003, z), "gold")
        if p.get("spreader"):
            m.box((w * 0.92, sh * 0.95, 0.012), (0, b + sh * 0.52 + 0.004, z), p["spreader"])
            m.box((w * 0.92, 0.006, 0.013), (0, b + sh + 0.006, z), p.get("spreaderTop", "metal_dark"))
        else:
            for i in range(p.get("chips", 8)):
                x = -w * 0.4 + w * 0.8 * (i + 0.5) / p.get("chips", 8)
                for side in (-1, 1):
                    m.box((w * 0.07, sh * 0.45, 0.003), (x, b + sh * 0.55, z + side * 0.0045), "chip")
        if p.get("led"):
            m.box((w * 0.86, 0.008, 0.008), (0, b + sh + 0.013, z), p["led"], blink=True)
    return m


def ssd(p):
    w, h, d = p["size"]
    m = Model((w, h, d))
    b = m.bottom()
    bw, bh, bd = p["body"]
    if p.get("m2"):
        m.box((bw, 0.006, bd), (0, b + 0.003, 0), p["pcb"])
        for i in range(p.get("chips", 3)):
            m.box((bw * 0.22, 0.004, bd * 0.7), (-bw * 0.3 + i * bw * 0.28, b + 0.008, 0), "chip")
        m.box((bw * 0.06, 0.004, bd * 0.8), (bw / 2 - bw * 0.03, b + 0.003, 0), "gold")
        if p.get("sink"):
            m.box((bw * 0.8, bh, bd * 1.05), (-bw * 0.05, b + 0.006 + bh / 2, 0), p["sink"])
            for i in range(6):
                m.box((bw * 0.8, 0.004, 0.003), (-bw * 0.05, b + 0.006 + bh + 0.002, -bd * 0.45 + i * bd * 0.18), "metal_dark")
    else:
        m.box((bw, bh, bd), (0, b + bh / 2, 0), p["casing"])
        m.box((bw * 0.8, 0.002, bd * 0.6), (0, b + bh + 0.001, 0), p["label"])
        m.box((bw * 0.8, 0.003, bd * 0.12), (0, b + bh + 0.002, -bd * 0.2), p.get("stripe", "ink"))
        m.box((0.03, bh * 0.5, 0.006), (bw / 2 + 0.003, b + bh / 2, 0), "connector_black")
    m.box((0.008, 0.004, 0.008), (bw * 0.35, b + (p["body"][1] if not p.get("m2") else 0.01) + 0.004, bd * 0.35), "led_blue", blink=True)
    return m


def cardboard(p):
    w, h, d = p["size"]
    m = Model((w, h, d))
    m.box((w, h, d), (0, 0, 0), "cardboard")
    m.box((w * 1.002, h * 0.02, d * 0.25), (0, h / 2 + 0.001, 0), "tape")
    m.box((w * 0.25, h * 1.004, d * 0.06), (0, 0, 0), "tape")
    for side in (-1, 1):
        z = side * (d / 2 + 0.002)
        m.box((w * 0.55, h * 0.42, 0.002), (w * 0.1, h * 0.05, z), "label")
        m.box((w * 0.55, h * 0.09, 0.003), (w * 0.1, h * 0.22, z), "label_band")
        for i in range(3):
            m.box((w * 0.42 - i * w * 0.08, h * 0.025, 0.003), (w * 0.05 - i * w * 0.04, h * 0.08 - i * h * 0.06, z), "ink")
        for i in range(9):
            m.box((w * (0.006 if i % 3 else 0.012), h * 0.08, 0.003), (w * 0.22 + i * w * 0.018, -h * 0.1, z), "ink")
        m.box((w * 0.05, h * 0.14, 0.003), (-w * 0.35, h * 0.2, z), "ink")
        m.box((w * 0.1, h * 0.03, 0.003), (-w * 0.35, h * 0.3, z), "ink")
    return m


def named(p):
    m = Model(p["size"])
    for part in p["parts"]:
        m.box(part[0:3], part[3:6], part[6], blink=len(part) > 7 and part[7] == "blink")
    return m


def floor(p):
    w, h, d = p["size"]
    m = Model((w, h, d))
    plank = p["plank"]
    n = int(w / plank)
    # Boards only as deep as can be seen: a board's sides are drawn where a neighbour hides them,
    # and a deep board's add up to several screens of hidden pixels. A dark seam fills each gap.
    t = p.get("boards", h)
    gap = plank * 0.015
    for i in range(n):
        x = -w / 2 + plank * (i + 0.5)
        m.box((plank - gap, t, d), (x, h / 2 - t / 2, 0), p["woods"][i % len(p["woods"])])
        if i > 0 and "seam" in p:
            m.box((gap, t, d), (x - plank / 2, h / 2 - t / 2 - 0.004, 0), p["seam"])
    sk = p["skirting"]
    for sx, sz, lx, lz in ((0, -1, w, sk[1]), (0, 1, w, sk[1]), (-1, 0, sk[1], d), (1, 0, sk[1], d)):
        m.box((lx, sk[0], lz), (sx * (w / 2 - sk[1] / 2), h / 2 + sk[0] / 2, sz * (d / 2 - sk[1] / 2)), "skirting")
    return m


def fan_shape(p):
    m = Model(p["size"])
    m.standing_fan((0, 0, 0), p["size"][0] / 2, 4, p.get("blade", "blade_grey"))
    return m


BUILDERS = {"rack": rack, "motherboard": motherboard, "cpu": cpu, "gpu": gpu, "psu": psu, "ram": ram, "ssd": ssd,
            "cardboard": cardboard, "parts": named, "floor": floor, "fan": fan_shape}


def main():
    params = json.loads(PARAMS.read_text())
    models = {}
    for name, p in params["models"].items():
        m = BUILDERS[p["build"]](p)
        models[name] = {"size": m.size, "parts": m.parts}
    out = {"_about": "Generated by tools/make_models.py from model_params.json; edit those, not this.",
           "materials": params["materials"], "kinds": params["kinds"], "models": models, "decor": params.get("decor", [])}
    OUT.write_text(json.dumps(out, indent=None, separators=(",", ":")) + "\n")
    print(f"{OUT.relative_to(ROOT)}: {len(models)} models, {sum(len(m['parts']) for m in models.values())} boxes")


if __name__ == "__main__":
    main()
