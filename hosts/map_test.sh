#!/usr/bin/env bash
# The world map end to end in the headless host against the local game server: the game boots,
# start opens page 1 of the map under the first visit's spotlight, a scripted drag scrolls to the top of the page and a pull past
# its edge turns to page 2, a pull past page 2's bottom edge turns back, and the HUD's menu
# button opens the main menu. The run uses a
# resource root of its own: the generated resources of the build with placeholder boards for
# the book's stages beside the hand-written ones, so every page of the book is playable.
#   map_test.sh EXE RESOURCES GENERATOR OUTDIR    needs $NEKO_DEVSERVER_URL (exit 77 = skipped)
set -uo pipefail
exe=$1 res=$2 gen=$3 out=$4
if [ -z "${NEKO_DEVSERVER_URL:-}" ]; then echo "no local game server: skipped"; exit 77; fi
rm -rf "$out"
mkdir -p "$out/root"
cp -rs "$(cd "$res" && pwd)"/. "$out/root"/ || exit 1
python3 "$gen" --boards 476 --without 99 --except-in "$out/root/images/hd" --out "$out/root/images/hd" || exit 1

# A drag of `steps` moves of `dy` window pixels (y down), one move a frame, from frame f.
python3 - "$out" >"$out/map.script" <<'PY'
import sys
out = sys.argv[1]
# The first visit's spotlight lasts 3 s from the map's first frame.
lines = ["600 shot %s/title.png" % out, "620 tap 160 997", "700 shot %s/map_spotlight.png" % out,
         "920 shot %s/map_page1.png" % out]
frame = 940

def drag(y0, dy, steps):
    global frame
    lines.append("%d down 0 320 %d" % (frame, y0))
    y = y0
    for _ in range(steps):
        frame += 1
        y += dy
        lines.append("%d move 0 320 %d" % (frame, y))
    frame += 1
    lines.append("%d up 0 320 %d" % (frame, y))
    frame += 40

drag(60, 20, 50)      # scroll to the top of the page (finger down)
drag(100, 20, 20)     # pull the next-page banner all the way in: page 2
lines.append("%d shot %s/map_page2.png" % (frame, out))
frame += 20
drag(1000, -20, 20)   # page 2 opened at its bottom: pull the previous-page banner in
lines.append("%d shot %s/map_back_to_page1.png" % (frame + 20, out))
# The HUD's menu button, lower left: the main menu rises over the dimmed map.
lines.append("%d tap 70 1090" % (frame + 40))
lines.append("%d shot %s/map_main_menu.png" % (frame + 160, out))
print("\n".join(lines))
PY
last=$(tail -1 "$out/map.script" | cut -d' ' -f1)
NEKO_RESOURCE_ROOT="$out/root" env -u DISPLAY "$exe" --frames $((last + 1)) --script "$out/map.script" || exit 1
PYTHONPATH="$(dirname "$0")" python3 - "$out" <<'PY' || exit 1
import sys
from png_rows import pixel

out = sys.argv[1]
near = lambda p, q: all(abs(a - b) <= 3 for a, b in zip(p, q))
page1, page2, back = (out + n for n in ("/map_page1.png", "/map_page2.png", "/map_back_to_page1.png"))
shop = (108, 194, 74)  # the HUD's shop button, lower left, on every page
for name, shot in (("page 1", page1), ("page 2", page2), ("back on page 1", back)):
    assert near(pixel(shot, 70, 915), shop), name + ": no map HUD"
# Each page has a ground colour of its own (the page pictures of the book).
g1, g2 = pixel(page1, 600, 700), pixel(page2, 600, 700)
# The spotlight veils the window but its hole, which is round the icon by stage 1.
veiled = pixel(out + "/map_spotlight.png", 600, 700)
assert all(a < b for a, b in zip(veiled, g1)), "no spotlight veil"
print("ground page 1", g1, "page 2", g2, "back", pixel(back, 600, 700))
assert not near(g1, g2), "the pull did not turn to page 2"
# The main menu's frame in the middle, the map dimmed round it.
menu = out + "/map_main_menu.png"
assert near(pixel(menu, 320, 730), (255, 244, 224)), "no main menu: %s" % (pixel(menu, 320, 730),)
assert sum(pixel(menu, 600, 60)) < 0.7 * sum(pixel(back, 600, 60)), "the map is not dimmed"
PY
echo "ok: map pages in $out"
