#!/usr/bin/env python3
"""The item lessons (3 and 4) played end to end in the headless host, each against a local game
server of its own: a fresh account boots, the lesson is entered with --lesson N, and a script
of board events plays it to its clear as a player would: a touch on each message once its gate
is open, each drag its arrow shows, the item's button pressed at the hand-over, the item
dragged onto the player's cat and its cut-in, the last drags, then the clear popup's buttons.
Every wait is on the lesson's own state (its step with its message, arrow or free board, a
cut-in, the clear popup). Each step writes "lesson<N>-step<S>.png", checked here by a few of its
pixels; the server's journal and record show the lesson recorded.

    lesson_item_plays_test.py N NEKO_HEADLESS NEKO_DEVSERVER OUTDIR"""
import functools
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from host_run import Script, expect_pixel, near, region_counts, run_host, run_named  # noqa: E402
from png_rows import pixel  # noqa: E402

# Window points and colours at 640x1136 (the placeholder art's).
CREAM = (255, 244, 224)        # the message popup's frame
EMPTY_CELL = (244, 236, 216)   # a board cell with nothing on it, not darkened
EMPTY_CELL_AT = (560, 290)     # cell (6, 1), empty on both boards
BOARD = (36, 212, 604, 840)    # the 7 x 8 board
ARROW, FINGER = (224, 90, 42), (244, 201, 160)
RETRY_BUTTON, NEXT_STAGE_BUTTON = (215, 705), (320, 816)
NEXT_STAGE = (108, 194, 74)
RETRY_GREYED = (156, 104, 42)  # the retry button's orange under the greyed tint (166 of 255)
# The heads-up button of the item handed over (the third of the row) and the item's colour,
# which its board picture and its cut-in share.
ITEM_BUTTON = (450, 1010)
ITEM_COLOURS = {"catfood": (224, 160, 96), "ball": (106, 160, 224)}
ITEM_CELL, PLAYER_CELL = (2, 3), (1, 3)   # the free cell the item lands on; the player's head
ITEM_BOX = (200, 446, 282, 526)           # cell (2, 3)
PLAYER_AT = (60, 486)                     # cell (0, 3)
PLAYER = (242, 179, 107)
FINGER_OVER_BUTTON = (430, 780, 570, 900)
CUT_IN_AT = (320, 515)                    # the resting cut-in, above its text


def count_of(shot, rgb, box, tolerance=6):
    return sum(n for c, n in region_counts(shot, *box).items() if near(tuple(c), rgb, tolerance))


def darkened(shot, x, y, undimmed):
    return sum(pixel(shot, x, y)) < 0.7 * sum(undimmed)


def drag_lines(s, down, to):
    """One drag: the piece (or the item) under the down cell carried toward the cell `to`
    (beyond the edge stops at it), with a move half way."""
    s.add("board down 1 %g %g" % down, wait=0.05)
    s.add("board move 1 %g %g" % ((down[0] + to[0]) / 2.0, (down[1] + to[1]) / 2.0), wait=0.05)
    s.add("board move 1 %g %g" % to, wait=0.05)
    s.add("board up 1 %g %g" % to, wait=0.1)


class Message:
    """A message: pictured once a touch counts, then touched."""

    def __init__(self, step):
        self.step = step

    def play(self, s, shot):
        s.add("board wait message %d" % self.step)
        shot("step%d" % self.step)
        s.add("board tap 3 3", wait=0.1)  # anywhere: the message takes every touch

    def expect(self, shots, previous_message):
        got = shots["step%d" % self.step]
        expect_pixel(got, 320, 400, CREAM, "the message popup's frame")
        box = (40, 380, 600, 760)
        text = region_counts(got, *box)
        assert sum(n for c, n in text.items() if not near(tuple(c), CREAM, 8)) > 1500, "%s: no message" % got
        assert previous_message is None or text != region_counts(previous_message, *box), \
            "%s: the same message as before" % got
        return got


class Drag:
    """A drag step: pictured with its finger and arrow (a one-cell arrow lies mostly under the
    lit cat: `arrow` is the least of its pixels that show), then the one cat dragged."""

    def __init__(self, step, down, to, arrow=1500):
        self.step, self.down, self.to, self.arrow = step, down, to, arrow

    def play(self, s, shot):
        s.add("board wait arrow %d" % self.step)
        s.wait(0.5)  # a message before it has gone
        shot("step%d" % self.step)
        drag_lines(s, self.down, self.to)

    def expect(self, shots, previous_message):
        got = shots["step%d" % self.step]
        assert count_of(got, ARROW, BOARD) > self.arrow, "%s: no arrow" % got
        assert count_of(got, FINGER, BOARD) > 1000, "%s: no finger" % got
        expect_pixel(got, *EMPTY_CELL_AT, EMPTY_CELL, "the board, not darkened")
        return previous_message


class ItemUse:
    """The item handed over at step S: its button lit and pointed at, the board dark (pictured);
    the button pressed: the item on the cell the drop's arrow starts from, lit with the cat
    (pictured); the item dragged onto the cat, used a step later with its cut-in (pictured)."""

    def __init__(self, step, item):
        self.step, self.item = step, item

    def play(self, s, shot):
        s.add("board wait play %d" % self.step)
        shot("step%d" % self.step)
        s.add("board screen tap %d %d" % ITEM_BUTTON, wait=0.1)
        s.add("board wait arrow %d" % (self.step + 1))
        s.wait(0.6)  # the item grows into its cell
        shot("step%d" % (self.step + 1))
        drag_lines(s, ITEM_CELL, PLAYER_CELL)
        s.add("board wait cutin")
        shot("step%d" % (self.step + 3))

    def expect(self, shots, previous_message):
        colour = ITEM_COLOURS[self.item]
        handed = shots["step%d" % self.step]
        expect_pixel(handed, *ITEM_BUTTON, colour, "the lit item button")
        assert darkened(handed, *EMPTY_CELL_AT, EMPTY_CELL), "%s: the board is not darkened" % handed
        assert count_of(handed, FINGER, FINGER_OVER_BUTTON) > 1500, "%s: no finger over the button" % handed
        placed = shots["step%d" % (self.step + 1)]
        # Lit among the darkened cells; its highlight pulses over it, paler or in its colour.
        lit = sum(n for c, n in region_counts(placed, *ITEM_BOX).items() if sum(c) > 420)
        assert lit > 3000, "%s: no lit item on %s" % (placed, ITEM_CELL)
        expect_pixel(placed, *PLAYER_AT, PLAYER, "the lit player", 6)
        assert darkened(placed, *EMPTY_CELL_AT, EMPTY_CELL), "%s: the board is not darkened" % placed
        cut_in = shots["step%d" % (self.step + 3)]
        expect_pixel(cut_in, *CUT_IN_AT, colour, "the item's cut-in")
        return previous_message


class Clear:
    """The clear popup, pictured once its buttons answer; the greyed retry pressed (it does
    nothing), then next stage, which leaves for the map."""

    def __init__(self, step):
        self.step = step

    def play(self, s, shot):
        s.add("board wait clear")
        shot("step%d-clear" % self.step)
        s.add("board screen tap %d %d" % RETRY_BUTTON, wait=1.0)
        shot("step%d-clear-retry-pressed" % self.step)
        s.add("board screen tap %d %d" % NEXT_STAGE_BUTTON, wait=6.0)
        shot("step%d-map" % self.step)

    def expect(self, shots, previous_message):
        for name in ("clear", "clear-retry-pressed"):
            got = shots["step%d-%s" % (self.step, name)]
            expect_pixel(got, *NEXT_STAGE_BUTTON, NEXT_STAGE, "the next-stage button, active")
            expect_pixel(got, *RETRY_BUTTON, RETRY_GREYED, "the retry button, greyed")
        left = shots["step%d-map" % self.step]
        assert not near(pixel(left, *NEXT_STAGE_BUTTON), NEXT_STAGE, 10), "%s: still the clear popup" % left
        return previous_message


# Cells (column, row from the top) of each lesson's board; a drag picks the cat at its first
# cell. The boards are 8 high, so the item handed over lands on (2, 3), by the player's cat.
LESSONS = {
    3: [Message(1), Drag(2, (3, 2), (-1, 2)), Drag(3, (4, 3), (4, -2)), Message(4), ItemUse(5, "catfood"),
        Drag(11, (1, 3), (8, 3)), Clear(12)],
    4: [Message(1), Drag(2, (2, 5), (-1, 5), arrow=300), Drag(3, (2, 6), (-1, 6), arrow=300),
        Drag(4, (4, 5), (4, -2)), Drag(5, (5, 5), (2, 5)), Drag(6, (5, 6), (2, 6)), Message(7), ItemUse(8, "ball"),
        Drag(14, (5, 4), (5, 6)), Drag(15, (1, 3), (8, 3)), Clear(16)],
}


def play_lesson(n, exe, server, out):
    s = Script(out)
    s.at(0.5)
    shots = {}

    def shot(name):
        shots[name] = os.path.join(out, "lesson%d-%s.png" % (n, name))
        s.add("board shot " + shots[name], wait=s.dt)  # the frame as it stands, before the next input

    for step in LESSONS[n]:
        step.play(s, shot)
    s.last = s.now + s.frames(60)  # the boot and every wait's hold fit in it
    run_host(exe, server, out, s, args=("--lesson", str(n)))

    previous = None
    for step in LESSONS[n]:
        previous = step.expect(shots, previous)
    # The next-stage button sent the record with the lesson and the item left in it, the run's
    # one update; the server holds it.
    item = next(step.item for step in LESSONS[n] if isinstance(step, ItemUse))
    udid = server.admin("last_udid")["udid"]
    sent = [json.loads(b[len("json="):]) for b in server.requests("update_user_info.php")]
    assert [b.get("tutorial_idx") for b in sent] == [n], "tutorial_idx of the updates sent: %r" % sent
    stored = server.record(udid)
    assert stored["tutorial_idx"] == n, "the server holds tutorial_idx %r, not %d" % (stored["tutorial_idx"], n)
    assert stored["item_data"][item] == 4, "the server holds %r of %s, not 4" % (stored["item_data"], item)
    print("ok: lesson %d played to its clear, tutorial_idx %d on the server" % (n, n))


# The runs by name: a lesson's number.
RUNS = {str(n): functools.partial(play_lesson, n) for n in LESSONS}


if __name__ == "__main__":
    run_named(RUNS, sys.argv)
