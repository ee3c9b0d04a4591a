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
# lower left of a 640x1136 window; the map's first-visit spotlight is over 3 s after it opens.
cat >"$out/boot.script" <<SCRIPT
40 shot $out/boot_splash.png
600 shot $out/boot_title.png
620 tap 160 997
920 shot $out/boot_map.png
SCRIPT
env -u DISPLAY "$exe" --frames 921 --script "$out/boot.script" || exit 1
python3 - "$out" "$(dirname "$0")" <<'PY' || exit 1
import sys
sys.path.insert(0, sys.argv[2])
from png_rows import pixel

out = sys.argv[1]
splash = pixel(out + "/boot_splash.png", 320, 568)
title = pixel(out + "/boot_title.png", 320, 200)
world = pixel(out + "/boot_map.png", 70, 915)  # the map's shop button, lower left
print("splash", splash, "title", title, "map", world)
assert splash != title, "the title never replaced the splash"
assert all(abs(p - q) <= 2 for p, q in zip(world, (108, 194, 74))), "the start button did not lead to the map"
PY
echo "ok: splash, title and map in $out"
