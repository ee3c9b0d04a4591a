#!/usr/bin/env python3
"""Draws the demo scene's art (plain coloured shapes) and writes it to resources/demo/:

  demo_sheet.png + demo_sheet.plist   sprite sheet (format 2 plist) with the demo's frames
  digits.png                          12-cell strip ". / 0-9", 20x32 each, for atlas labels

Only the standard library is used, so it runs on a bare Python 3. Run it again after
changing a shape; the output is deterministic.
"""
import math
import os
import struct
import sys
import zlib

SS = 4  # supersamples per axis, for smooth edges


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = bytearray(w * h * 4)

    def shape(self, rect, inside, colour):
        """Fills the pixels of rect (x, y, w, h; y down) where inside(u, v) holds, with u, v
        in 0..1 across the rect. Coverage is blended over what is there (straight alpha)."""
        x0, y0, w, h = rect
        r, g, b = colour
        for py in range(y0, y0 + h):
            for px in range(x0, x0 + w):
                hits = 0
                for sy in range(SS):
                    v = (py - y0 + (sy + 0.5) / SS) / h
                    for sx in range(SS):
                        u = (px - x0 + (sx + 0.5) / SS) / w
                        if inside(u, v):
                            hits += 1
                if not hits:
                    continue
                a = hits / (SS * SS)
                i = (py * self.w + px) * 4
                da = self.px[i + 3] / 255.0
                oa = a + da * (1 - a)
                for k, c in enumerate((r, g, b)):
                    dc = self.px[i + k]
                    self.px[i + k] = int(round((c * a + dc * da * (1 - a)) / oa)) if oa else 0
                self.px[i + 3] = int(round(oa * 255))

    def write_png(self, path):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            raw += self.px[y * self.w * 4:(y + 1) * self.w * 4]

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        png += chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def circle(cx, cy, r):
    return lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry):
    return lambda u, v: ((u - cx) / rx) ** 2 + ((v - cy) / ry) ** 2 <= 1


def triangle(a, b, c):
    def side(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])

    def inside(u, v):
        p = (u, v)
        d1, d2, d3 = side(a, b, p), side(b, c, p), side(c, a, p)
        neg = d1 < 0 or d2 < 0 or d3 < 0
        pos = d1 > 0 or d2 > 0 or d3 > 0
        return not (neg and pos)
    return inside


def star(points=5, outer=0.48, inner=0.2):
    def inside(u, v):
        x, y = u - 0.5, 0.5 - v
        r = math.hypot(x, y)
        if r > outer:
            return False
        a = (math.atan2(y, x) - math.pi / 2) % (2 * math.pi / points)
        half = math.pi / points
        t = abs(a - half) / half  # 1 at a tip, 0 between tips
        return r <= inner + (outer - inner) * t
    return inside


def rounded_rect(radius_u, radius_v):
    def inside(u, v):
        dx = max(radius_u - u, 0, u - (1 - radius_u)) / radius_u
        dy = max(radius_v - v, 0, v - (1 - radius_v)) / radius_v
        return dx * dx + dy * dy <= 1
    return inside


# name: (x, y, w, h) in the sheet, y down; 4 pixels apart so filtering never reads a neighbour
FRAMES = {
    "cat.png": (0, 0, 64, 64),
    "paw.png": (68, 0, 48, 48),
    "star.png": (120, 0, 48, 48),
    "fish.png": (172, 0, 64, 32),
    "button.png": (0, 68, 160, 48),
    "button_sel.png": (0, 120, 160, 48),
}


def draw_sheet():
    c = Canvas(256, 256)
    r = FRAMES["cat.png"]
    c.shape(r, triangle((0.12, 0.45), (0.2, 0.04), (0.45, 0.3)), (240, 150, 60))
    c.shape(r, triangle((0.88, 0.45), (0.8, 0.04), (0.55, 0.3)), (240, 150, 60))
    c.shape(r, circle(0.5, 0.58, 0.4), (245, 165, 70))
    c.shape(r, ellipse(0.35, 0.52, 0.06, 0.09), (40, 40, 40))
    c.shape(r, ellipse(0.65, 0.52, 0.06, 0.09), (40, 40, 40))
    c.shape(r, triangle((0.45, 0.66), (0.55, 0.66), (0.5, 0.72)), (230, 90, 110))
    r = FRAMES["paw.png"]
    c.shape(r, ellipse(0.5, 0.66, 0.26, 0.22), (250, 150, 180))
    for cx, cy in ((0.2, 0.36), (0.4, 0.2), (0.6, 0.2), (0.8, 0.36)):
        c.shape(r, circle(cx, cy, 0.11), (250, 150, 180))
    c.shape(FRAMES["star.png"], star(), (255, 215, 40))
    r = FRAMES["fish.png"]
    c.shape(r, ellipse(0.42, 0.5, 0.36, 0.4), (70, 150, 235))
    c.shape(r, triangle((0.72, 0.5), (0.98, 0.1), (0.98, 0.9)), (50, 120, 210))
    c.shape(r, circle(0.2, 0.42, 0.06), (255, 255, 255))
    c.shape(FRAMES["button.png"], rounded_rect(0.12, 0.4), (70, 180, 90))
    c.shape(FRAMES["button_sel.png"], rounded_rect(0.12, 0.4), (40, 120, 60))
    return c


# Seven segments (a..g) per digit, plus '.' and '/'.
SEGMENTS = {
    "0": "abcdef", "1": "bc", "2": "abdeg", "3": "abcdg", "4": "bcfg",
    "5": "acdfg", "6": "acdefg", "7": "abc", "8": "abcdefg", "9": "abcdfg",
}


def segment_shape(seg):
    t = 0.09  # half thickness in u
    boxes = {
        "a": (0.2, 0.8, 0.08, 0.16), "g": (0.2, 0.8, 0.46, 0.54), "d": (0.2, 0.8, 0.84, 0.92),
        "f": (0.15, 0.15 + 2 * t, 0.1, 0.5), "b": (0.85 - 2 * t, 0.85, 0.1, 0.5),
        "e": (0.15, 0.15 + 2 * t, 0.5, 0.9), "c": (0.85 - 2 * t, 0.85, 0.5, 0.9),
    }
    u0, u1, v0, v1 = boxes[seg]
    return lambda u, v: u0 <= u <= u1 and v0 <= v <= v1


def draw_digits():
    chars = "./0123456789"
    c = Canvas(20 * len(chars), 32)
    white = (255, 255, 255)
    for i, ch in enumerate(chars):
        r = (i * 20, 0, 20, 32)
        if ch == ".":
            c.shape(r, circle(0.5, 0.86, 0.1), white)
        elif ch == "/":
            c.shape(r, lambda u, v: abs((u - 0.5) + (v - 0.5) * 0.6) < 0.08 and 0.08 < v < 0.92, white)
        else:
            for seg in SEGMENTS[ch]:
                c.shape(r, segment_shape(seg), white)
    return c


def plist(frames, texture, size):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           '<plist version="1.0">', "<dict>", "    <key>frames</key>", "    <dict>"]
    for name, (x, y, w, h) in frames.items():
        out += [f"        <key>{name}</key>", "        <dict>",
                "            <key>frame</key>", f"            <string>{{{{{x},{y}}},{{{w},{h}}}}}</string>",
                "            <key>offset</key>", "            <string>{0,0}</string>",
                "            <key>rotated</key>", "            <false/>",
                "            <key>sourceSize</key>", f"            <string>{{{w},{h}}}</string>",
                "        </dict>"]
    out += ["    </dict>", "    <key>metadata</key>", "    <dict>",
            "        <key>format</key>", "        <integer>2</integer>",
            "        <key>size</key>", f"        <string>{{{size[0]},{size[1]}}}</string>",
            "        <key>textureFileName</key>", f"        <string>{texture}</string>",
            "    </dict>", "</dict>", "</plist>", ""]
    return "\n".join(out)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "demo")
    os.makedirs(out_dir, exist_ok=True)
    sheet = draw_sheet()
    sheet.write_png(os.path.join(out_dir, "demo_sheet.png"))
    with open(os.path.join(out_dir, "demo_sheet.plist"), "w") as f:
        f.write(plist(FRAMES, "demo_sheet.png", (sheet.w, sheet.h)))
    draw_digits().write_png(os.path.join(out_dir, "digits.png"))
    print("wrote", out_dir)


if __name__ == "__main__":
    main()
