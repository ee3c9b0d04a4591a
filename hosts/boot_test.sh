#!/usr/bin/env bash
# The game boots in the headless host against the local game server: splash, title (the
# account is created), and the start button leads to the world map.
#   boot_test.sh EXE OUTDIR    needs $NEKO_DEVSERVER_URL (exit 77 = skipped)
set -uo pipefail
exe=$1 out=$2
if [ -z "${NEKO_DEVSERVER_URL:-}" ]; then echo "no local game server: skipped"; exit 77; fi
mkdir -p "$out"
rm -f "$out"/boot_*.png
# Fixed 1/60 s steps: the title is ready well before frame 600; the start button sits at the
# lower left of a 640x1136 window.
cat >"$out/boot.script" <<SCRIPT
40 shot $out/boot_splash.png
600 shot $out/boot_title.png
620 tap 160 997
700 shot $out/boot_map.png
SCRIPT
env -u DISPLAY "$exe" --frames 701 --script "$out/boot.script" || exit 1
python3 - "$out" <<'PY' || exit 1
import struct, sys, zlib

def pixel(path, x, y):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path + " is not a PNG"
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and ctype in (2, 6), path + ": unexpected pixel format"
            bpp = 4 if ctype == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for r in range(y + 1):  # undo the per-row filters down to row y
        f, line = raw[r * (stride + 1)], bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], (prev[i - bpp] if i >= bpp else 0)
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
    return tuple(prev[x * bpp:x * bpp + 3])

out = sys.argv[1]
splash = pixel(out + "/boot_splash.png", 320, 568)
title = pixel(out + "/boot_title.png", 320, 200)
world = pixel(out + "/boot_map.png", 70, 915)  # the map's shop button, lower left
print("splash", splash, "title", title, "map", world)
assert splash != title, "the title never replaced the splash"
assert all(abs(p - q) <= 2 for p, q in zip(world, (108, 194, 74))), "the start button did not lead to the map"
PY
echo "ok: splash, title and map in $out"
