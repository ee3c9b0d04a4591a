#!/usr/bin/env python3
"""Builds the game's placeholder resources from resources/manifest.tsv.

Usage:
  tools/gen_resources.py [--manifest resources/manifest.tsv] --out BUILD/resources

The build runs it (target `resources`) whenever the manifest or this file changes; nothing it
writes is kept in the source tree. Every picture is a flat shape in the row's colour with the
row's label (what a player reads there: a button's word, a message) drawn on it in a small
built-in 5x7 font, and the file's name in small letters in its lower right corner, so that
whoever debugs a screen sees which file it loaded.
Sounds are 16-bit mono PCM WAV files; the name keeps the manifest's extension because the
mixer recognises WAV data by its content.

Kinds (see the manifest's header for the columns):
  png    one picture; extra = shape: rect, panel (rounded, framed), button (pill), ellipse,
         text (label only, on a transparent ground), tiles:N (a tile sheet of N-pixel cells,
         each outlined and numbered with its index from 1, left to right and top down;
         "tiles:N;3>#RRGGBB,4=#RRGGBB" paints listed cells in a colour of their own, ">" or
         "<" marking a cat's head and the way it faces), grid:N (lines every N pixels),
         glyphs:CHARS (a glyph strip: one cell of equal width per character, in order, each
         glyph in the row's colour on a transparent ground)
  sheet  a sprite sheet: the row's path is the .plist (format 2), the picture beside it gets
         the same stem and .png; extra = frames "name=WxH#RRGGBB" separated by ","; size "-"
  wav    a sound; size = seconds, colour = tones in Hz ("440" a tone, "440-880" a sweep,
         "523,659,784" notes in turn); extra = effect or music (music is written to loop cleanly)
  dir    an empty folder that the game searches

Only the standard library is used. Output is deterministic, so reruns change nothing.
"""
import argparse
import array
import math
import os
import struct
import sys
import zlib

# 5x7 glyphs, one int per row, bit 4 = leftmost column. Lower case is drawn as upper case.
GLYPHS = {
    " ": (0, 0, 0, 0, 0, 0, 0),
    "A": (14, 17, 17, 31, 17, 17, 17), "B": (30, 17, 17, 30, 17, 17, 30),
    "C": (14, 17, 16, 16, 16, 17, 14), "D": (30, 17, 17, 17, 17, 17, 30),
    "E": (31, 16, 16, 30, 16, 16, 31), "F": (31, 16, 16, 30, 16, 16, 16),
    "G": (14, 17, 16, 23, 17, 17, 15), "H": (17, 17, 17, 31, 17, 17, 17),
    "I": (14, 4, 4, 4, 4, 4, 14), "J": (7, 2, 2, 2, 2, 18, 12),
    "K": (17, 18, 20, 24, 20, 18, 17), "L": (16, 16, 16, 16, 16, 16, 31),
    "M": (17, 27, 21, 21, 17, 17, 17), "N": (17, 17, 25, 21, 19, 17, 17),
    "O": (14, 17, 17, 17, 17, 17, 14), "P": (30, 17, 17, 30, 16, 16, 16),
    "Q": (14, 17, 17, 17, 21, 18, 13), "R": (30, 17, 17, 30, 20, 18, 17),
    "S": (15, 16, 16, 14, 1, 1, 30), "T": (31, 4, 4, 4, 4, 4, 4),
    "U": (17, 17, 17, 17, 17, 17, 14), "V": (17, 17, 17, 17, 17, 10, 4),
    "W": (17, 17, 17, 21, 21, 21, 10), "X": (17, 17, 10, 4, 10, 17, 17),
    "Y": (17, 17, 10, 4, 4, 4, 4), "Z": (31, 1, 2, 4, 8, 16, 31),
    "0": (14, 17, 19, 21, 25, 17, 14), "1": (4, 12, 4, 4, 4, 4, 14),
    "2": (14, 17, 1, 2, 4, 8, 31), "3": (31, 2, 4, 2, 1, 17, 14),
    "4": (2, 6, 10, 18, 31, 2, 2), "5": (31, 16, 30, 1, 1, 17, 14),
    "6": (6, 8, 16, 30, 17, 17, 14), "7": (31, 1, 2, 4, 8, 8, 8),
    "8": (14, 17, 17, 14, 17, 17, 14), "9": (14, 17, 17, 15, 1, 2, 12),
    "_": (0, 0, 0, 0, 0, 0, 31), "-": (0, 0, 0, 31, 0, 0, 0),
    ".": (0, 0, 0, 0, 0, 12, 12), ",": (0, 0, 0, 0, 12, 4, 8),
    ":": (0, 12, 12, 0, 12, 12, 0), "/": (1, 1, 2, 4, 8, 16, 16),
    "(": (2, 4, 8, 8, 8, 4, 2), ")": (8, 4, 2, 2, 2, 4, 8),
    "+": (0, 4, 4, 31, 4, 4, 0), "!": (4, 4, 4, 4, 4, 0, 4),
    "?": (14, 17, 1, 2, 4, 0, 4), "%": (24, 25, 2, 4, 8, 19, 3),
    "#": (10, 10, 31, 10, 31, 10, 10), "=": (0, 0, 31, 0, 31, 0, 0),
    "'": (4, 4, 8, 0, 0, 0, 0), "^": (4, 14, 21, 4, 4, 4, 4),
    ">": (16, 8, 4, 2, 4, 8, 16), "<": (1, 2, 4, 8, 4, 2, 1),
}
UNKNOWN_GLYPH = (31, 17, 17, 17, 17, 17, 31)
SAMPLE_RATE = 22050


def glyph(ch):
    if ch in GLYPHS:
        return GLYPHS[ch]
    return GLYPHS.get(ch.upper(), UNKNOWN_GLYPH)


def parse_colour(text):
    if len(text) != 7 or text[0] != "#":
        raise ValueError("colour %r is not #RRGGBB" % text)
    return (int(text[1:3], 16), int(text[3:5], 16), int(text[5:7], 16), 255)


def parse_size(text):
    w, h = text.lower().split("x")
    w, h = int(w), int(h)
    if w <= 0 or h <= 0 or w > 4096 or h > 4096:
        raise ValueError("size %r out of range" % text)
    return w, h


def shade(c, f):
    return (int(c[0] * f), int(c[1] * f), int(c[2] * f), c[3])


class Canvas:
    """RGBA pixels, y down; every drawing call fills whole row spans, which keeps it fast."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = bytearray(w * h * 4)

    def span(self, y, x0, x1, c):
        x0, x1 = max(0, x0), min(self.w, x1)
        if 0 <= y < self.h and x0 < x1:
            i = (y * self.w + x0) * 4
            self.px[i:i + (x1 - x0) * 4] = bytes(c) * (x1 - x0)

    def rect(self, x, y, w, h, c):
        for yy in range(y, y + h):
            self.span(yy, x, x + w, c)

    def rounded(self, x, y, w, h, r, c):
        r = max(0, min(r, w // 2, h // 2))
        for yy in range(h):
            dy = max(r - yy - 0.5, yy + 0.5 - (h - r), 0.0)
            inset = 0 if dy <= 0 else int(round(r - math.sqrt(max(0.0, r * r - dy * dy))))
            self.span(y + yy, x + inset, x + w - inset, c)

    def ellipse(self, x, y, w, h, c):
        a, b = w / 2.0, h / 2.0
        for yy in range(h):
            dy = (yy + 0.5 - b) / b
            half = a * math.sqrt(max(0.0, 1.0 - dy * dy))
            self.span(y + yy, x + int(round(a - half)), x + int(round(a + half)), c)

    def text(self, lines, c, max_w, max_h, top=None):
        """Draws the lines centred (or from `top` down), at the largest whole scale that fits
        max_w x max_h."""
        widest = max(len(l) for l in lines)
        cols, rows = widest * 6 - 1, len(lines) * 9 - 2
        s = max(1, min(max_w // max(cols, 1), max_h // max(rows, 1)))
        if top is None:
            top = (self.h - rows * s) // 2
        for n, line in enumerate(lines):
            left = (self.w - (len(line) * 6 - 1) * s) // 2
            for k, ch in enumerate(line):
                g = glyph(ch)
                gx = left + k * 6 * s
                for gy, bits in enumerate(g):
                    for bx in range(5):
                        if bits & (16 >> bx):
                            px = gx + bx * s
                            py = top + (n * 9 + gy) * s
                            for yy in range(py, py + s):
                                self.span(yy, px, px + s, c)

    def blend(self, src, x, y):
        """Copies the opaque pixels of src only."""
        for yy in range(src.h):
            for xx in range(src.w):
                i = (yy * src.w + xx) * 4
                if src.px[i + 3]:
                    self.span(y + yy, x + xx, x + xx + 1, tuple(src.px[i:i + 4]))

    def blit(self, src, x, y):
        for yy in range(src.h):
            i = ((y + yy) * self.w + x) * 4
            self.px[i:i + src.w * 4] = src.px[yy * src.w * 4:(yy + 1) * src.w * 4]

    def png(self):
        stride = self.w * 4
        raw = b"".join(b"\x00" + bytes(self.px[y * stride:(y + 1) * stride]) for y in range(self.h))

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        return (b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def wrap(label, w):
    """Lines at '|'; otherwise one line when it fits at scale 1, else broken after '_', '-' or ' '."""
    if "|" in label:
        return label.split("|")
    if len(label) * 6 - 1 <= w:
        return [label]
    words, cur = [], ""
    for ch in label:
        cur += ch
        if ch in "_- ":
            words.append(cur)
            cur = ""
    if cur:
        words.append(cur)
    lines, line = [], ""
    for word in words:
        if line and len(line + word) * 6 - 1 > w:
            lines.append(line)
            line = word
        else:
            line += word
    lines.append(line)
    return lines


def corner_name(cv, name, ink, inset, plate=None):
    """The file name at scale 1 in the lower right corner, when it fits beside the inset; on a
    small plate of its own where the corner is not filled (round shapes)."""
    cols = len(name) * 6 - 1
    if cols + 2 * inset > cv.w or 7 + 2 * inset > cv.h:
        return
    x0, y0 = cv.w - inset - cols, cv.h - inset - 7
    if plate:
        cv.rect(x0 - 1, y0 - 1, cols + 2, 9, plate)
    for k, ch in enumerate(name):
        for gy, bits in enumerate(glyph(ch)):
            for bx in range(5):
                if bits & (16 >> bx):
                    cv.span(y0 + gy, x0 + k * 6 + bx, x0 + k * 6 + bx + 1, ink)


def tile_cells(cell_list):
    """'3>#RRGGBB,4=#RRGGBB:WORD' -> {3: ('>', colour, ''), 4: ('', colour, 'WORD')}."""
    cells = {}
    for entry in filter(None, cell_list.split(",")):
        entry, _, word = entry.partition(":")
        for mark in "><=":
            if mark in entry:
                index, col = entry.split(mark)
                cells[int(index)] = ("" if mark == "=" else mark, parse_colour(col), word)
                break
        else:
            raise ValueError("tile cell %r is not INDEX=#RRGGBB, INDEX>#RRGGBB or INDEX<#RRGGBB" % entry)
    return cells


def draw_tiles(cv, colour, frame, ink, shape):
    size_text, _, cell_list = shape[len("tiles:"):].partition(";")
    n = int(size_text)
    if n <= 0:
        raise ValueError("tile size %r" % size_text)
    cells = tile_cells(cell_list)
    cols = cv.w // n
    cv.rect(0, 0, cv.w, cv.h, colour)
    for row in range(cv.h // n):
        for col in range(cols):
            index = row * cols + col + 1
            x, y = col * n, row * n
            for edge in ((x, y, n, 1), (x, y + n - 1, n, 1), (x, y, 1, n), (x + n - 1, y, 1, n)):
                cv.rect(*edge, frame)
            mark, fill, word = cells.get(index, ("", None, ""))
            if fill:
                inset = n // 5
                cv.rect(x + inset, y + inset, n - 2 * inset, n - 2 * inset, fill)
            lines = [str(index) + (" " + mark if mark else "")] + ([word] if word else [])
            cell = Canvas(n - 4, n // 2 if word else n // 3)
            cell.text(lines, ink, n - 8, cell.h - 4)
            cv.blend(cell, x + 2, y + 2)


def draw_glyphs(cv, colour, chars):
    if not chars or cv.w % len(chars):
        raise ValueError("glyph strip %r does not split %d pixels evenly" % (chars, cv.w))
    cell = cv.w // len(chars)
    # Whole pixels of the font, as large as a cell holds, so small digits stay crisp.
    s = max(1, min((cell - 2) // 5, (cv.h - 2) // 7))
    top = (cv.h - 7 * s) // 2
    for k, ch in enumerate(chars):
        left = k * cell + (cell - 5 * s) // 2
        for gy, bits in enumerate(glyph(ch)):
            for bx in range(5):
                if bits & (16 >> bx):
                    cv.rect(left + bx * s, top + gy * s, s, s, colour)


def draw(w, h, colour, label, shape, name=""):
    # Modifiers after the shape, each "+name:value": margin:N draws the shape N pixels inside a
    # transparent border; window:X,Y,W,H cuts a transparent rectangle (pixels, y down) out of it.
    shape, *mods = shape.split("+")
    margin, windows = 0, []
    for mod in mods:
        key, _, value = mod.partition(":")
        if key == "margin" and value.isdigit() and 2 * int(value) < min(w, h):
            margin = int(value)
        elif key == "window" and len(value.split(",")) == 4 and all(v.isdigit() for v in value.split(",")):
            windows.append(tuple(int(v) for v in value.split(",")))
        else:
            raise ValueError("unknown modifier %r" % mod)
    if margin:
        cv = Canvas(w, h)
        cv.blit(draw(w - 2 * margin, h - 2 * margin, colour, label, shape, name), margin, margin)
    else:
        cv = draw_shape(w, h, colour, label, shape, name)
    for x, y, ww, hh in windows:
        cv.rect(x, y, ww, hh, (0, 0, 0, 0))
    return cv


def draw_shape(w, h, colour, label, shape, name):
    cv = Canvas(w, h)
    if shape.startswith("glyphs:"):
        # Numbers drawn from it are read by players: the strip carries nothing but its glyphs.
        draw_glyphs(cv, colour, shape[len("glyphs:"):])
        return cv
    if shape.startswith("tiles:") or shape.startswith("grid:"):
        # Sheets and grids carry their own marks only: numbered cells, or lines.
        ink = (0, 0, 0, 255) if sum(colour[:3]) > 3 * 140 else (255, 255, 255, 255)
        frame = shade(colour, 0.6)
        if shape.startswith("tiles:"):
            draw_tiles(cv, colour, frame, ink, shape)
        else:
            n = int(shape[len("grid:"):])
            if n <= 0:
                raise ValueError("grid step %r" % shape)
            cv.rect(0, 0, w, h, colour)
            for k in range(0, max(w, h) + 1, n):
                cv.rect(max(0, k - 1), 0, 2, h, frame)
                cv.rect(0, max(0, k - 1), w, 2, frame)
        corner_name(cv, name, frame, 3)
        return cv
    ink = (0, 0, 0, 255) if sum(colour[:3]) > 3 * 140 else (255, 255, 255, 255)
    frame = shade(colour, 0.6)
    if shape == "rect":
        cv.rect(0, 0, w, h, frame)
        b = max(1, min(w, h) // 64 + 1)
        cv.rect(b, b, w - 2 * b, h - 2 * b, colour)
    elif shape == "panel":
        r, b = min(32, min(w, h) // 6), max(2, min(w, h) // 60)
        cv.rounded(0, 0, w, h, r, frame)
        cv.rounded(b, b, w - 2 * b, h - 2 * b, r - b, colour)
    elif shape == "button":
        r, b = min(w, h) // 2, max(2, min(w, h) // 24)
        cv.rounded(0, 0, w, h, r, frame)
        cv.rounded(b, b, w - 2 * b, h - 2 * b, r - b, colour)
    elif shape == "ellipse":
        cv.ellipse(0, 0, w, h, frame)
        b = max(2, min(w, h) // 24)
        cv.ellipse(b, b, w - 2 * b, h - 2 * b, colour)
    elif shape == "text":
        ink = colour
    else:
        raise ValueError("unknown shape %r" % shape)
    if label:
        margin = 0.8 if shape in ("ellipse", "button") else 0.9
        mw = int(w * margin)
        if shape in ("rect", "panel") and h > 160:
            # Backgrounds and popups carry other pictures in their middle: their words go at the top.
            cv.text(wrap(label, mw), ink, mw, max(28, h // 8), top=max(12, h // 40))
        else:
            cv.text(wrap(label, mw), ink, mw, int(h * (0.8 if shape == "text" else 0.4)))
    if name:
        border = {"rect": max(1, min(w, h) // 64 + 1), "panel": max(2, min(w, h) // 60)}.get(shape, 0)
        round_shape = shape in ("ellipse", "button")
        corner_name(cv, name, colour if shape == "text" else frame, border + 2 if not round_shape else 1,
                    colour if round_shape else None)
    return cv


def sheet(frames, texture_name):
    """Packs frames on shelves 2 pixels apart; returns the canvas and the format-2 plist."""
    items = []
    for entry in frames.split(","):
        name, rest = entry.strip().split("=")
        size, colour = rest.split("#")
        items.append((name, parse_size(size), parse_colour("#" + colour)))
    width = max(256, max(s[0] for _, s, _ in items))
    x = y = shelf = 0
    placed = []
    for name, (w, h), colour in items:
        if x + w > width:
            x, y, shelf = 0, y + shelf + 2, 0
        placed.append((name, x, y, w, h, colour))
        x, shelf = x + w + 2, max(shelf, h)
    cv = Canvas(width, y + shelf)
    for name, fx, fy, w, h, colour in placed:
        cv.blit(draw(w, h, colour, os.path.splitext(name)[0], "rect"), fx, fy)
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
           '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           '<plist version="1.0">', "<dict>", "<key>frames</key>", "<dict>"]
    for name, fx, fy, w, h, _ in placed:
        out += ["<key>%s</key>" % name, "<dict>",
                "<key>frame</key><string>{{%d,%d},{%d,%d}}</string>" % (fx, fy, w, h),
                "<key>offset</key><string>{0,0}</string>",
                "<key>rotated</key><false/>",
                "<key>sourceColorRect</key><string>{{0,0},{%d,%d}}</string>" % (w, h),
                "<key>sourceSize</key><string>{%d,%d}</string>" % (w, h), "</dict>"]
    out += ["</dict>", "<key>metadata</key>", "<dict>",
            "<key>format</key><integer>2</integer>",
            "<key>realTextureFileName</key><string>%s</string>" % texture_name,
            "<key>size</key><string>{%d,%d}</string>" % (cv.w, cv.h),
            "<key>textureFileName</key><string>%s</string>" % texture_name,
            "</dict>", "</dict>", "</plist>", ""]
    return cv, "\n".join(out).encode()


def wav(seconds, tones, role):
    n = max(1, int(seconds * SAMPLE_RATE))
    pcm = array.array("h", bytes(2 * n))
    fade = min(n // 4, int(0.01 * SAMPLE_RATE))
    amp = 6000 if role == "music" else 9000
    if "-" in tones:  # sweep
        f0, f1 = (float(t) for t in tones.split("-"))
        phase = 0.0
        for i in range(n):
            phase += 2 * math.pi * (f0 + (f1 - f0) * i / n) / SAMPLE_RATE
            pcm[i] = int(amp * math.sin(phase))
    else:
        notes = [float(t) for t in tones.split(",")]
        per = n // len(notes)
        for k, f in enumerate(notes):
            start, end = k * per, (n if k == len(notes) - 1 else (k + 1) * per)
            step = 2 * math.pi * f / SAMPLE_RATE
            for i in range(start, end):
                env = min(1.0, (i - start) / max(1, fade), (end - i) / max(1, fade))
                pcm[i] = int(amp * env * math.sin(step * (i - start)))
    for i in range(fade):  # no click at either end, so loops are clean
        g = i / fade
        pcm[i] = int(pcm[i] * g)
        pcm[n - 1 - i] = int(pcm[n - 1 - i] * g)
    if sys.byteorder != "little":
        pcm.byteswap()
    data = pcm.tobytes()
    fmt = struct.pack("<HHIIHH", 1, 1, SAMPLE_RATE, SAMPLE_RATE * 2, 2, 16)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE"
            + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)


def read_manifest(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            cols = line.split("\t")
            if len(cols) != 6:
                raise ValueError("%s:%d: expected 6 tab-separated columns, got %d" % (path, lineno, len(cols)))
            rel = cols[0]
            if rel.startswith("/") or ".." in rel.split("/"):
                raise ValueError("%s:%d: path must stay below the output folder" % (path, lineno))
            rows.append((lineno, cols))
    return rows


def write(path, data, written):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, "rb") as f:
            same = f.read() == data
    except OSError:
        same = False
    if not same:  # untouched files keep their time stamps
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
    written.add(path)


def generate(manifest, out):
    written, dirs = set(), set()
    for lineno, (rel, kind, size, colour, label, extra) in read_manifest(manifest):
        dest = os.path.join(out, rel)
        stem = os.path.splitext(os.path.basename(rel))[0]
        label = stem if label == "*" else ("" if label == "-" else label)
        try:
            if kind == "png":
                w, h = parse_size(size)
                write(dest, draw(w, h, parse_colour(colour), label, extra, stem).png(), written)
            elif kind == "sheet":
                png_rel = os.path.splitext(rel)[0] + ".png"
                cv, plist = sheet(extra, os.path.basename(png_rel))
                write(os.path.join(out, png_rel), cv.png(), written)
                write(dest, plist, written)
            elif kind == "wav":
                write(dest, wav(float(size), colour, extra), written)
            elif kind == "dir":
                os.makedirs(dest, exist_ok=True)
                dirs.add(dest)
            else:
                raise ValueError("unknown kind %r" % kind)
        except ValueError as e:
            raise ValueError("%s:%d: %s" % (manifest, lineno, e))
    # Files of rows that were removed or renamed since the last run go away.
    listing = os.path.join(out, ".generated")
    if os.path.exists(listing):
        with open(listing, encoding="utf-8") as f:
            for old in f.read().split("\n"):
                if old and os.path.join(out, old) not in written:
                    try:
                        os.remove(os.path.join(out, old))
                    except OSError:
                        pass
    names = sorted(os.path.relpath(p, out) for p in written)
    with open(listing, "w", encoding="utf-8") as f:
        f.write("\n".join(names) + "\n")
    return len(written), len(dirs)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description="Builds the placeholder resources.")
    ap.add_argument("--manifest", default=os.path.join(here, "..", "resources", "manifest.tsv"))
    ap.add_argument("--out", required=True)
    ap.add_argument("--stamp", help="file touched after a successful run")
    args = ap.parse_args()
    try:
        files, dirs = generate(args.manifest, args.out)
    except (ValueError, OSError) as e:
        print("gen_resources: %s" % e, file=sys.stderr)
        return 1
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write("%d files, %d folders\n" % (files, dirs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
