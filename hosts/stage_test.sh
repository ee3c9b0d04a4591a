#!/usr/bin/env bash
# Each fixture stage in the headless host against the local game server, in steps of 1/20 s:
# boot, the title's start, the stage entered with --stage, a picture after its board loaded and
# the start's spotlight has gone (room, grid, header, the player's cat; in stage 12 the cat drawn
# from its own picture). Then
# one stage played on a fresh player, and the next boot's saved update leaves its record one
# life lower on the server.
#   stage_test.sh EXE OUTDIR    needs $NEKO_DEVSERVER_URL (exit 77 = skipped)
set -uo pipefail
exe=$1 out=$2
if [ -z "${NEKO_DEVSERVER_URL:-}" ]; then echo "no local game server: skipped"; exit 77; fi
mkdir -p "$out"
rm -f "$out"/stage_*.png
export XDG_DATA_HOME=$out/data
rm -rf "$XDG_DATA_HOME"
for stage in 1 7 10 11 12 13 99; do
  env -u DISPLAY "$exe" --stage "$stage" --dt 0.05 --frames 200 --shot "199:$out/stage_$stage.png" >"$out/stage_$stage.log" 2>&1 ||
    { cat "$out/stage_$stage.log"; echo "stage $stage: the run failed"; exit 1; }
  grep -q "stage $stage entered" "$out/stage_$stage.log" || { cat "$out/stage_$stage.log"; echo "stage $stage never entered"; exit 1; }
done

export XDG_DATA_HOME=$out/life
rm -rf "$XDG_DATA_HOME"
env -u DISPLAY "$exe" --stage 1 --dt 0.05 --frames 120 >"$out/life_stage.log" 2>&1 || { cat "$out/life_stage.log"; exit 1; }
env -u DISPLAY "$exe" --dt 0.05 --until-title >"$out/life_boot.log" 2>&1 || { cat "$out/life_boot.log"; exit 1; }

python3 - "$out" "$NEKO_DEVSERVER_URL" "$XDG_DATA_HOME/nekopuzzle/UserDefault.xml" "$(dirname "$0")" <<'PY' || exit 1
import json, re, sys, urllib.parse, urllib.request
sys.path.insert(0, sys.argv[4])
from png_rows import colour_counts

def colour(text):
    return bytes.fromhex(text)

out, server, settings = sys.argv[1:4]
looks = {"room": "d8c3a5", "grid": "f4ecd8", "header": "fbe3b8", "the player's cat": "f2b36b"}
for stage in (1, 7, 10, 11, 12, 13, 99):
    counts = colour_counts("%s/stage_%d.png" % (out, stage))
    wanted = dict(looks)
    if stage == 12:
        wanted["the cat in its own picture"] = "6a4a8a"
    for what, rgb in wanted.items():
        n = counts.get(colour(rgb), 0)
        assert n > 800, "stage %d: too little of %s (#%s): %d pixels" % (stage, what, rgb, n)
print("ok: seven stages drawn")

udid = re.search(r'<key>udid</key>\s*<string>([0-9a-f]+)</string>', open(settings).read())
if not udid:
    udid = re.search(r'udid[^0-9a-f]+([0-9a-f]{32})', open(settings).read())
assert udid, "no udid in " + settings
parts = urllib.parse.urlsplit(server)
admin = "%s://%s/admin/get_user" % (parts.scheme, parts.netloc)
request = urllib.request.Request(admin, json.dumps({"udid": udid.group(1)}).encode(), {"Content-Type": "application/json"})
record = json.loads(urllib.request.urlopen(request, timeout=10).read())
if isinstance(record, list):
    record = record[0]
assert int(record["life_num"]) == 4, "the server's record holds %r lives, not 4" % record["life_num"]
print("ok: the life taken reached the server")
PY
echo "ok: stages in $out"
