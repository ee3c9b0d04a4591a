#!/usr/bin/env bash
# The fixture stages played end to end in the headless host against the local game server, in
# steps of 1/20 s: boot, the title's start, the stage entered with --stage, then a script of
# board events (cells of the running board, frames counted from its load). Each play writes a
# picture after the load, during a drag, while each cut-in would rest and at each goal; every
# picture prints the stage's counters, which the checks below read with the pictures' pixels:
# the spotlight's dim round its targets, the cut-ins, the limit label and the locked cat's grey.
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
# passes a warp, 100 frames (5 s) let its sliding cut-in come, rest and leave. A cut-in on a
# window 1136 high slides in over 17 frames from the drop, rests 40 and slides out over 17: the
# plays take two shots 20 frames apart while it rests. The stage start's spotlight dims for 4 s
# (0.5 s in, 3 s held, 0.5 s out) unless a touch ends it.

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
100 board shot @_fish_later.png
150 board shot @_after_fish.png
160 board down 1 7 6
161 board move 1 7 10
162 board up 1 7 10
190 board shot @_sharpener.png
210 board shot @_sharpener_later.png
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
75 board shot @_bed_later.png
120 board down 1 3 2
121 board move 1 5 2
122 board up 1 5 2
124 board shot @_locked.png
140 board shot @_locked_after.png
150 board down 1 4 2
151 board move 1 4 7
152 board up 1 4 7
180 board shot @_mouse.png
200 board shot @_mouse_later.png
250 board down 1 0 5
251 board move 1 4 5
252 board up 1 4 5
280 board shot @_box.png
300 board shot @_box_later.png
340 board shot @_unlocked.png
350 board down 1 4 5
351 board move 1 4 7
352 board up 1 4 7
380 board shot @_fish.png
400 board shot @_fish_later.png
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
60 board shot @_refused_resting.png
80 board shot @_refused_later.png
115 board shot @_refused_gone.png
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
30 board shot @_dim_held.png
45 board shot @_dim_gone.png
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
from png_rows import colour_counts, png_rows

out = sys.argv[1]
PLAYER = bytes.fromhex("f2b36b")  # the player's cat picture
BOARD = bytes.fromhex("f4ecd8")  # an empty cell of the board
HEADER = bytes.fromhex("fbe3b8")  # the header picture
GOAL = bytes.fromhex("f5c542")  # the goal tile
BLOCKER = bytes.fromhex("a8e6a1")  # stage 11's green cat on the warp's exit run
WARP_FAILURE = bytes.fromhex("d88fd0")  # the failure cut-in's picture
FISH_CUTIN = bytes.fromhex("7fb8e0")  # the fish cut-in's picture
# Where the header's limit label stands on the default 640x1136 window, in pixels from the top
# left: the move label's two glyphs and the time label's eight.
LABEL_BOX = (160, 150, 370, 218)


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


def counts(name, picture):
    return colour_counts(os.path.join(out, "%s_%s.png" % (name, picture)))


def dimmed(colour):
    """The colour under the spotlight's 0.6 of black."""
    return bytes(round(c * 0.4) for c in colour)


def near(found, colour):
    """How many pixels show the colour, within one step per channel."""
    return sum(n for c, n in found.items() if all(abs(a - b) <= 1 for a, b in zip(c, colour)))


def dim_state(name, picture, lit=(), dark=()):
    """Asserts the board is dimmed to 0.4 outside the spotlight, the `lit` colours in full and
    the `dark` ones dimmed."""
    found = counts(name, picture)
    where = "%s %s" % (name, picture)
    assert near(found, dimmed(BOARD)) > 50000 and near(found, BOARD) < 100, \
        "%s: the board is not dimmed (%d lit, %d dim)" % (where, near(found, BOARD), near(found, dimmed(BOARD)))
    for colour in lit:
        assert near(found, colour) > 500, "%s: %s is not lit (%s)" % (where, colour.hex(), near(found, dimmed(colour)))
    for colour in dark:
        assert near(found, colour) < 100 and near(found, dimmed(colour)) > 500, \
            "%s: %s is not dimmed" % (where, colour.hex())
    return found


def undimmed(name, picture):
    found = counts(name, picture)
    assert near(found, BOARD) > 50000 and near(found, dimmed(BOARD)) < 100, \
        "%s %s: the board is dimmed" % (name, picture)
    return found


def label_pixels(name, picture):
    """The pixels of the header's limit label."""
    x0, y0, x1, y1 = LABEL_BOX
    bpp, rows = png_rows(os.path.join(out, "%s_%s.png" % (name, picture)), y1)
    return b"".join(bytes(rows[y][x0 * bpp:x1 * bpp]) for y in range(y0, y1))


def behind_back_layer(colour):
    """The colour under the back layer that a popup or cut-in lays over the stage (127 of 255 black)
    when no spotlight is up."""
    return bytes(round(c * 128 / 255) for c in colour)


def label_still(name, first, second, spotlit=False):
    """Two shots while one cut-in rests: the label reads and shows the same."""
    for picture in () if spotlit else (first, second):
        assert near(counts(name, picture), behind_back_layer(BOARD)) > 50000, \
            "%s %s: no cut-in's back layer over the board" % (name, picture)
    a, b = check(name, first), check(name, second)
    assert a["label"] == b["label"], "%s: the label ran on during a cut-in: %s, %s" % (name, a["label"], b["label"])
    assert label_pixels(name, first) == label_pixels(name, second), \
        "%s: the label's pixels changed between %s and %s" % (name, first, second)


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
# Grey while locked, with no cut-in over the board; in its colours again once the box move has
# run the lock out (only the header's picture of the cat shows its colours while it is locked).
locked, freed = player_pixels("stage10", "locked_after"), player_pixels("stage10", "unlocked")
assert freed > locked + 2000, "stage 10: the player's lock did not run out (%d, %d)" % (locked, freed)
check("stage10", "mouse", used=2)
check("stage10", "box", used=3)
check("stage10", "unlocked", used=3, players="(2,2)-(3,2)")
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
# The stage start's spotlight: the board dims to 0.4 round the header, the goal and the player,
# holds, and clears by itself after 4 s or at once on a touch.
for picture in ("load", "dim_held"):
    dim_state("stage7idle", picture, lit=(HEADER, GOAL, PLAYER))
later = undimmed("stage7idle", "dim_gone")
assert abs(near(later, BOARD) - near(undimmed("stage7idle", "midway"), BOARD)) < 2000, "stage 7: the dim lingers"
dim_state("stage1", "load", lit=(HEADER, GOAL, PLAYER))
undimmed("stage1", "drag")

# Stage 11's refused warp: a spotlight held on the blocker alone (the header dims with the
# board) while the failure cut-in comes, rests and leaves; cleared with it. At the start the
# blocker is no target.
dim_state("stage11", "load", lit=(HEADER,), dark=(BLOCKER,))
for picture in ("refused", "refused_resting", "refused_later"):
    found = dim_state("stage11", picture, lit=(BLOCKER, WARP_FAILURE), dark=(HEADER,))
assert near(counts("stage11", "refused_resting"), WARP_FAILURE) > 50000, "stage 11: no failure cut-in at rest"
gone = undimmed("stage11", "refused_gone")
# The warp B tiles share the cut-in's pink, in a few pixels.
assert near(gone, WARP_FAILURE) < 5000, "stage 11: the failure cut-in stays"
assert near(gone, BLOCKER) > 500, "stage 11: the blocker is not on the board"

# The limit label stands still while each cut-in rests, and runs on between them.
assert near(counts("stage7", "fish"), FISH_CUTIN) > 50000, "stage 7: no fish cut-in at rest"
label_still("stage7", "fish", "fish_later")
label_still("stage7", "sharpener", "sharpener_later")
assert label_pixels("stage7", "stopped") != label_pixels("stage7", "fish"), "stage 7: the label box shows no clock"
for first in ("bed", "mouse", "box", "fish"):
    label_still("stage10", first, first + "_later")
label_still("stage11", "refused_resting", "refused_later", spotlit=True)
print("ok: %d pictures of %d plays" % (sum(len(p) for p in plays.values()), len(plays)))
PY
echo "ok: plays in $out"
