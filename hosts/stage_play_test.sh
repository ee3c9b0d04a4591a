#!/usr/bin/env bash
# The fixture stages played end to end in the headless host against the local game server, in
# steps of 1/20 s: boot, the title's start, the stage entered with --stage, then a script of
# board events (cells of the running board, frames counted from its load). Each play writes a
# picture after the load, during a drag, while each cut-in would rest and at each goal; every
# picture prints the stage's counters, which the checks below read.
#   stage_play_test.sh EXE OUTDIR    needs $NEKO_DEVSERVER_URL (exit 77 = skipped)
set -uo pipefail
exe=$1 out=$2
if [ -z "${NEKO_DEVSERVER_URL:-}" ]; then echo "no local game server: skipped"; exit 77; fi
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.log

# play NAME STAGE LAST_BOARD_FRAME [DT]: the script on stdin, with @ standing for the output
# folder. The plays run side by side, at most four at a time; `finish` waits for them all.
pids=() names=()
play() {
  local name=$1 stage=$2 last=$3 dt=${4:-0.05}
  sed "s#@#$out/$name#g" >"$out/$name.txt"
  [ ${#pids[@]} -lt 4 ] || finish
  rm -rf "$out/data_$name"
  XDG_DATA_HOME=$out/data_$name env -u DISPLAY "$exe" --stage "$stage" --dt "$dt" --frames $((last + 240)) \
    --script "$out/$name.txt" >"$out/$name.log" 2>&1 &
  pids+=($!) names+=("$name")
}
finish() {
  local i failed=0
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || { cat "$out/${names[$i]}.log"; echo "${names[$i]}: the run failed"; failed=1; }
  done
  pids=() names=()
  [ $failed = 0 ] || exit 1
}

# Gaps: 20 frames (1 s) let a snap and a bounce end; after a drag that takes a board item or
# passes a warp, 100 frames (5 s) let its sliding cut-in come, rest and leave.

# Stage 1: the player right to the edge reaches the goal with one move.
play stage1 1 60 <<'EOF'
10 board shot @_load.png
20 board down 1 1 3
22 board move 1 4 3
23 board shot @_drag.png
24 board move 1 8 3
25 board up 1 8 3
40 board shot @_goal.png
EOF

# Stage 7 (time): the player up under the row-3 cat; that cat left onto the fish; the
# one-cell cat down onto the sharpener; the player up to the goal.
play stage7 7 420 <<'EOF'
10 board shot @_load.png
20 board down 1 4 6
22 board move 1 4 4
23 board shot @_drag.png
24 board move 1 4 0
25 board up 1 4 0
45 board shot @_stopped.png
50 board down 1 2 3
51 board move 1 -3 3
52 board up 1 -3 3
80 board shot @_fish.png
150 board shot @_after_fish.png
160 board down 1 7 6
161 board move 1 7 10
162 board up 1 7 10
190 board shot @_sharpener.png
260 board shot @_after_sharpener.png
270 board down 1 4 5
271 board move 1 4 -2
272 board up 1 4 -2
300 board shot @_goal.png
EOF

# Stage 10: bed, a refused drag of the locked player, mouse, box, fish, then the goal.
play stage10 10 600 <<'EOF'
10 board shot @_load.png
20 board down 1 0 2
22 board move 1 3 2
23 board shot @_drag.png
24 board move 1 5 2
25 board up 1 5 2
55 board shot @_bed.png
120 board down 1 3 2
121 board move 1 5 2
122 board up 1 5 2
124 board shot @_locked.png
140 board shot @_locked_after.png
150 board down 1 4 2
151 board move 1 4 7
152 board up 1 4 7
180 board shot @_mouse.png
250 board down 1 0 5
251 board move 1 4 5
252 board up 1 4 5
280 board shot @_box.png
350 board down 1 4 5
351 board move 1 4 7
352 board up 1 4 7
380 board shot @_fish.png
450 board down 1 3 2
451 board move 1 7 2
452 board up 1 7 2
480 board shot @_goal.png
EOF

# Stage 11: up onto warp A, refused while the blocker stands on the exit run; the blocker up to
# the edge; a tap sends a copy out, a tap on the copy brings the player back, a tap sends it
# out again, and the copy right to the goal clears the stage.
play stage11 11 560 <<'EOF'
10 board shot @_load.png
20 board down 1 2 5
22 board move 1 2 4
23 board shot @_drag.png
24 board move 1 2 1
25 board up 1 2 1
40 board shot @_refused.png
120 board down 1 7 7
121 board move 1 7 -1
122 board up 1 7 -1
150 board shot @_blocker_moved.png
160 board tap 2 3
190 board shot @_out.png
260 board tap 6 7
290 board shot @_back.png
360 board tap 2 3
390 board shot @_out_again.png
460 board down 1 6 7
461 board move 1 13 7
462 board up 1 13 7
490 board shot @_goal.png
EOF

# Stage 12: the vertical cat down; player A right to its goal; the one-cell cat up; player B right.
play stage12 12 200 <<'EOF'
10 board shot @_load.png
20 board down 1 4 1
21 board move 1 4 10
22 board up 1 4 10
40 board down 1 1 0
42 board move 1 4 0
43 board shot @_drag.png
44 board move 1 10 0
45 board up 1 10 0
70 board shot @_goal_a.png
140 board down 1 7 7
141 board move 1 7 -1
142 board up 1 7 -1
160 board down 1 1 7
161 board move 1 10 7
162 board up 1 10 7
190 board shot @_goal_b.png
EOF

# Stage 13, 3 moves: right, left, right use them up; a further drag moves nothing.
play stage13a 13 150 <<'EOF'
10 board shot @_load.png
20 board down 1 0 3
22 board move 1 2 3
23 board shot @_drag.png
24 board move 1 6 3
25 board up 1 6 3
45 board down 1 2 3
46 board move 1 -3 3
47 board up 1 -3 3
70 board down 1 0 3
71 board move 1 6 3
72 board up 1 6 3
95 board shot @_over.png
100 board down 1 2 3
101 board move 1 -3 3
102 board up 1 -3 3
125 board shot @_still.png
EOF

# Stage 13 afresh: right, left; the one-cell cat down onto the fish (the game over lifted);
# the vertical cat down; the player right reaches the goal with the last move.
play stage13b 13 320 <<'EOF'
10 board shot @_load.png
20 board down 1 0 3
21 board move 1 6 3
22 board up 1 6 3
45 board down 1 2 3
46 board move 1 -3 3
47 board up 1 -3 3
70 board down 1 5 5
72 board move 1 5 6
73 board shot @_drag.png
74 board move 1 5 8
75 board up 1 5 8
100 board shot @_fish.png
170 board down 1 4 1
171 board move 1 4 8
172 board up 1 4 8
200 board shot @_cleared_way.png
210 board down 1 0 3
211 board move 1 7 3
212 board up 1 7 3
240 board shot @_goal.png
EOF

# Stage 7 left alone: 45 s of frames at 1/10 s end the countdown; a drag then does nothing.
play stage7idle 7 520 0.1 <<'EOF'
5 board shot @_load.png
200 board shot @_midway.png
470 board shot @_over.png
480 board down 1 4 6
481 board move 1 4 0
482 board up 1 4 0
500 board shot @_still.png
EOF

finish

python3 - "$out" "$(dirname "$0")" <<'PY' || exit 1
import os, re, sys
sys.path.insert(0, sys.argv[2])
from png_rows import colour_counts

out = sys.argv[1]
PLAYER = bytes.fromhex("f2b36b")  # the player's cat picture


def shots(name):
    """picture name -> its counters, from the run's log."""
    found = {}
    for line in open(os.path.join(out, name + ".log")):
        m = re.search(r"board frame \d+ -> .*/%s_(\w+)\.png: (.*)" % name, line)
        if m:
            state = dict(kv.split("=", 1) for kv in m.group(2).split())
            found[m.group(1)] = state
    return found


def seconds(label):
    m = re.fullmatch(r"(\d\d):(\d\d)\.(\d\d)", label)
    assert m, "not a time: %r" % label
    return int(m.group(1)) * 60 + int(m.group(2)) + int(m.group(3)) / 100


def check(name, picture, **wanted):
    state = plays[name].get(picture)
    assert state is not None, "%s: no picture %r (took %s)" % (name, picture, sorted(plays[name]))
    for key, value in wanted.items():
        assert state[key] == str(value), "%s %s: %s is %r, not %r (%s)" % (name, picture, key, state[key], value, state)
    return state


def player_pixels(name, picture):
    return colour_counts(os.path.join(out, "%s_%s.png" % (name, picture))).get(PLAYER, 0)


names = ["stage1", "stage7", "stage10", "stage11", "stage12", "stage13a", "stage13b", "stage7idle"]
plays = {n: shots(n) for n in names}
for n in names:
    for picture in plays[n]:
        size = os.path.getsize(os.path.join(out, "%s_%s.png" % (n, picture)))
        assert size > 2000, "%s %s: a picture of %d bytes" % (n, picture, size)

# Stage 1: one move to the goal.
check("stage1", "load", moves_left=10, used=0, goals_left=1, cleared=0)
check("stage1", "drag", used=0, players="(3,3)-(4,3)")
check("stage1", "goal", moves_left=9, used=1, goals_left=0, cleared=1, game_over=0, players="none")
assert player_pixels("stage1", "goal") < player_pixels("stage1", "load"), "stage 1: the player still shows at its goal"

# Stage 7: the time counts down, the fish leaves it alone, the sharpener adds 10 s.
load = seconds(check("stage7", "load", used=0)["label"])
check("stage7", "stopped", used=1, players="(4,5)-(4,4)")
fish = seconds(check("stage7", "fish", used=2)["label"])
after_fish = seconds(check("stage7", "after_fish")["label"])
sharp = seconds(check("stage7", "sharpener", used=3)["label"])
assert load <= 45 and fish < load and after_fish < fish, (load, fish, after_fish)
# From after_fish to sharpener 10 s are gained and 0.5 s to 2 s played: the countdown stands
# still while the sharpener's cut-in is up.
assert 7.7 < sharp - after_fish < 9.8, "stage 7: %.2f s gained over the sharpener" % (sharp - after_fish)
check("stage7", "goal", used=4, goals_left=0, cleared=1, game_over=0, players="none")

# Stage 10: the bed locks the player, a drag of it counts nothing; mouse, box, fish; the goal
# with 9 of 12 moves left.
check("stage10", "load", moves_left=12)
check("stage10", "bed", used=1, players="(2,2)-(3,2)")
assert player_pixels("stage10", "bed") < player_pixels("stage10", "load"), "stage 10: the locked player is not grey"
check("stage10", "locked_after", used=1, players="(2,2)-(3,2)")
check("stage10", "mouse", used=2)
check("stage10", "box", used=3)
check("stage10", "fish", used=4, moves_left=10)
check("stage10", "goal", used=5, moves_left=9, cleared=1, players="none")

# Stage 11: the refused warp, then out, back and out again; the copy clears the stage and the
# hidden player stays among the player pieces.
check("stage11", "refused", used=1, players="(2,3)-(2,2)")
check("stage11", "blocker_moved", used=2)
check("stage11", "out", used=3, players="(2,3)-(2,2)hidden,(6,7)-(7,7)")
check("stage11", "back", used=4, players="(2,3)-(2,2)")
check("stage11", "out_again", used=5, players="(2,3)-(2,2)hidden,(6,7)-(7,7)")
check("stage11", "goal", used=6, cleared=1, players="(2,3)-(2,2)hidden")

# Stage 12: one goal of two lets play go on; the second clears the stage.
check("stage12", "goal_a", used=2, goals_left=1, cleared=0)
check("stage12", "goal_b", used=4, goals_left=0, cleared=1, players="none")

# Stage 13: the third move ends the stage, and a drag then moves nothing.
check("stage13a", "load", moves_left=3)
check("stage13a", "over", moves_left=0, used=3, game_over=1, players="(2,3)-(3,3)")
check("stage13a", "still", moves_left=0, used=3, game_over=1, players="(2,3)-(3,3)")
# Afresh: the fish lifts the game over; the last move reaches the goal and clears the stage.
check("stage13b", "fish", moves_left=2, used=3, game_over=0)
check("stage13b", "cleared_way", moves_left=1, used=4)
check("stage13b", "goal", moves_left=0, used=5, cleared=1, game_over=1, players="none")

# Stage 7 left alone: the label reaches 00:00.00, the stage is lost, drags do nothing.
check("stage7idle", "midway", game_over=0)
check("stage7idle", "over", label="00:00.00", game_over=1, used=0)
check("stage7idle", "still", label="00:00.00", game_over=1, used=0, players="(4,7)-(4,6)")
print("ok: %d pictures of %d plays" % (sum(len(p) for p in plays.values()), len(plays)))
PY
echo "ok: plays in $out"
