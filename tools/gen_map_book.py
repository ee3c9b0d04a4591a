#!/usr/bin/env python3
"""Builds the world map's book of pages from a small layout file.

Usage:
  tools/gen_map_book.py --layout resources/map_book.txt --out BUILD/resources [--stamp FILE]
  tools/gen_map_book.py --boards N --out DIR [--without 99,...] [--except-in DIR2]
                                                  placeholder "stageN.tmx" boards 1..N in DIR,
                                                  none for the listed stages nor for a board
                                                  that DIR2 already holds

Each layout line is one page: its objects in file order ("S" a stage, "C" a cat spot), then
optionally the word "tapjoy" for a page that places the offer-wall button. For page p the run
writes, below OUT/images/hd:
  map<p>.tmx              10 x 32 tiles of 64 (640 x 2048): layer "bg" over map_room<p>.png
                          (GIDs 1..320), layer "road" over map_btn_stage_all<p>.png, object
                          group "touch" (80 x 80 objects along a zigzag road from the bottom of
                          the page up; a cat spot carries the property vezu=true), then "tapjoy"
  map_room<p>.png         the page picture with the road drawn under the objects
  map_btn_stage_all<p>.png one 64 x 64 tile
  road_sprites<p>.plist   format 2, with road_sprites<p>.png: "map_btn_stage_<i>.png" (on) and
                          "map_btn_stage_<i>_off.png" (off, grey) for every object index i of the
                          page, i running over all objects of all pages
The files are listed in OUT/.map_book, which is what a later run cleans up; the art
generator's own listing never names them.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_resources as art  # noqa: E402

PAGE_W, PAGE_H, TILE = 640, 2048, 64
OBJ = 80
GROUNDS = [(150, 200, 120), (120, 190, 160), (200, 190, 120), (160, 170, 210), (210, 160, 150), (170, 200, 110)]
ROAD = (222, 196, 140, 255)
ZIGZAG = [280, 400, 480, 400, 280, 160, 60, 160]


def read_layout(path):
    pages = []
    with open(path, encoding="utf-8") as f:
        for lineno, line in enumerate(f, 1):
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            kinds, flags = line[0], line[1:]
            if not kinds or set(kinds) - set("SC") or set(flags) - {"tapjoy"}:
                raise ValueError("%s:%d: expected S/C kinds and an optional 'tapjoy'" % (path, lineno))
            pages.append((kinds, "tapjoy" in flags))
    return pages


def object_rects(count):
    """(x, y) top-down of each object, the first at the bottom of the page."""
    # The first object clears the HUD buttons at the lower left of the window.
    step = (PAGE_H - 360 - OBJ) / max(1, count - 1) if count > 1 else 0
    return [(ZIGZAG[k % len(ZIGZAG)], int(PAGE_H - 240 - OBJ - k * step)) for k in range(count)]


def page_picture(page, rects):
    g = GROUNDS[(page - 1) % len(GROUNDS)]
    cv = art.Canvas(PAGE_W, PAGE_H)
    cv.rect(0, 0, PAGE_W, PAGE_H, g + (255,))
    dark = art.shade(g + (255,), 0.85)
    for y in range(0, PAGE_H, 128):  # stripes, so that scrolling shows
        cv.rect(0, y, PAGE_W, 64, dark)
    half = OBJ // 2
    for (x0, y0), (x1, y1) in zip(rects, rects[1:]):
        ax, ay, bx, by = x0 + half, y0 + half, x1 + half, y1 + half
        cv.rect(min(ax, bx) - 14, ay - 14, abs(bx - ax) + 28, 28, ROAD)
        cv.rect(bx - 14, min(ay, by) - 14, 28, abs(by - ay) + 28, ROAD)
    cv.text(["PAGE %d" % page], art.shade(g + (255,), 0.55), 300, 40, top=PAGE_H - 60)
    return cv


def tmx(page, kinds, rects, tapjoy):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<map version="1.0" orientation="orthogonal" width="10" height="32" tilewidth="64" tileheight="64">',
           ' <tileset firstgid="1" name="room" tilewidth="64" tileheight="64">',
           '  <image source="map_room%d.png" width="640" height="2048"/>' % page,
           ' </tileset>',
           ' <tileset firstgid="321" name="buttons" tilewidth="64" tileheight="64">',
           '  <image source="map_btn_stage_all%d.png" width="64" height="64"/>' % page,
           ' </tileset>',
           ' <layer name="bg" width="10" height="32">', '  <data encoding="csv">']
    rows = [",".join(str(r * 10 + c + 1) for c in range(10)) for r in range(32)]
    out.append(",\n".join(rows))
    out += ['</data>', ' </layer>', ' <layer name="road" width="10" height="32">', '  <data encoding="csv">']
    out.append(",\n".join(",".join("321" if r == 0 and c == 0 else "0" for c in range(10)) for r in range(32)))
    out += ['</data>', ' </layer>', ' <objectgroup name="touch">']
    for kind, (x, y) in zip(kinds, rects):
        if kind == "C":
            out += ['  <object x="%d" y="%d" width="%d" height="%d">' % (x, y, OBJ, OBJ),
                    '   <properties><property name="vezu" value="true"/></properties>', '  </object>']
        else:
            out.append('  <object x="%d" y="%d" width="%d" height="%d"/>' % (x, y, OBJ, OBJ))
    out.append(' </objectgroup>')
    if tapjoy:
        out += [' <objectgroup name="tapjoy">',
                '  <object x="500" y="%d" width="%d" height="%d"/>' % (PAGE_H - 130 - 100, 100, 100), ' </objectgroup>']
    out += ['</map>', '']
    return "\n".join(out).encode()


def road_frames(first, count):
    frames = []
    for i in range(first, first + count):
        frames.append("map_btn_stage_%d.png=%dx%d#f0a050" % (i, OBJ, OBJ))
        frames.append("map_btn_stage_%d_off.png=%dx%d#a8a8a8" % (i, OBJ, OBJ))
    return ",".join(frames)


def road_sheet(first, kinds, texture):
    """The generator's sheet packer, with round pads in place of labelled rectangles: the stage
    number is drawn over the pad by the map itself."""
    cv, plist = art.sheet(road_frames(first, len(kinds)), texture)
    # Repaint each frame as a pad: coloured "on" (a cat spot pink), grey "off", with a dark rim.
    text = plist.decode()
    for i, kind in zip(range(first, first + len(kinds)), kinds):
        on = (240, 140, 180, 255) if kind == "C" else (240, 160, 80, 255)
        for name, colour in (("map_btn_stage_%d.png" % i, on),
                             ("map_btn_stage_%d_off.png" % i, (168, 168, 168, 255))):
            at = text.index("<key>%s</key>" % name)
            frame = text[text.index("{{", at) + 2:text.index("}}", at)].replace("},{", ",").split(",")
            fx, fy, w, h = (int(v) for v in frame)
            pad = art.Canvas(w, h)
            pad.ellipse(0, 0, w, h, art.shade(colour, 0.6))
            pad.ellipse(4, 4, w - 8, h - 8, colour)
            cv.rect(fx, fy, w, h, (0, 0, 0, 0))
            cv.blit(pad, fx, fy)
    return cv, plist


def write(path, data, written):
    art.write(path, data, written)


def build_book(layout, out):
    pages = read_layout(layout)
    hd = os.path.join(out, "images", "hd")
    written = set()
    start, cats = 1, 0
    for page, (kinds, tapjoy) in enumerate(pages, 1):
        rects = object_rects(len(kinds))
        first = start + cats
        write(os.path.join(hd, "map%d.tmx" % page), tmx(page, kinds, rects, tapjoy), written)
        write(os.path.join(hd, "map_room%d.png" % page), page_picture(page, rects).png(), written)
        tile = art.Canvas(TILE, TILE)
        tile.rect(0, 0, TILE, TILE, ROAD)
        write(os.path.join(hd, "map_btn_stage_all%d.png" % page), tile.png(), written)
        cv, plist = road_sheet(first, kinds, "road_sprites%d.png" % page)
        write(os.path.join(hd, "road_sprites%d.png" % page), cv.png(), written)
        write(os.path.join(hd, "road_sprites%d.plist" % page), plist, written)
        start += kinds.count("S")
        cats += kinds.count("C")
    listing = os.path.join(out, ".map_book")
    if os.path.exists(listing):
        with open(listing, encoding="utf-8") as f:
            for old in filter(None, f.read().split("\n")):
                if os.path.join(out, old) not in written:
                    try:
                        os.remove(os.path.join(out, old))
                    except OSError:
                        pass
    with open(listing, "w", encoding="utf-8") as f:
        f.write("\n".join(sorted(os.path.relpath(p, out) for p in written)) + "\n")
    return len(written)


def build_boards(count, out, without=(), except_in=None):
    written = set()
    for s in range(1, count + 1):
        if s in without or (except_in and os.path.exists(os.path.join(except_in, "stage%d.tmx" % s))):
            continue
        write(os.path.join(out, "stage%d.tmx" % s),
              ('<?xml version="1.0" encoding="UTF-8"?>\n<!-- placeholder board of stage %d -->\n'
               '<map version="1.0" orientation="orthogonal" width="7" height="7" tilewidth="80" '
               'tileheight="80"/>\n' % s).encode(), written)
    return len(written)


def main():
    ap = argparse.ArgumentParser(description="Builds the world map's pages.")
    ap.add_argument("--layout")
    ap.add_argument("--boards", type=int)
    ap.add_argument("--out", required=True)
    ap.add_argument("--without", default="")
    ap.add_argument("--except-in")
    ap.add_argument("--stamp")
    args = ap.parse_args()
    try:
        if args.boards is not None:
            without = {int(v) for v in args.without.split(",") if v}
            n = build_boards(args.boards, args.out, without, args.except_in)
        elif args.layout:
            n = build_book(args.layout, args.out)
        else:
            ap.error("--layout or --boards")
    except (ValueError, OSError) as e:
        print("gen_map_book: %s" % e, file=sys.stderr)
        return 1
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write("%d files\n" % n)
    return 0


if __name__ == "__main__":
    sys.exit(main())
