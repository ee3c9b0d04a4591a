#!/usr/bin/env python3
"""The lessons played end to end in the headless host, each against a local game server of its
own: a fresh account boots, the lesson is entered with --lesson N, and a script of board events
plays it to its clear as a player would: a touch on each message once its touch gate is open,
each drag the arrow shows, the pages, an item lesson's item pressed at its button, dropped on
the cat and used, then the clear popup's buttons. Every wait is on the
lesson's own state (its step with its message, arrow or free board, a cut-in, the clear popup),
not on a count of frames. Each step writes "lesson<N>-step<S>.png", checked here by a few of its
pixels; the server's journal and record show the lesson recorded.

    lesson_plays_test.py N NEKO_HEADLESS NEKO_DEVSERVER OUTDIR"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from host_run import Script, expect_pixel, near, region_counts, run_host, run_named  # noqa: E402
from png_rows import pixel  # noqa: E402

# Window points and colours at 640x1136 (the placeholder art's).
CREAM = (255, 244, 224)        # the message popup's frame
EMPTY_CELL = (244, 236, 216)   # a board cell with nothing on it, not darkened


class Board:
    """Where a lesson's board lies: its box and a cell empty all through the lesson."""

    def __init__(self, box, empty_at):
        self.box, self.empty_at = box, empty_at


SQUARE_BOARD = Board((36, 282, 604, 850), (160, 800))   # 7 x 7; cell (1, 6)
ITEM_BOARD = Board((36, 212, 604, 840), (560, 290))     # the item lessons' 7 x 8; cell (6, 1)
ARROW, FINGER = (224, 90, 42), (244, 201, 160)
RETRY_BUTTON, NEXT_STAGE_BUTTON = (215, 705), (320, 816)
NEXT_STAGE = (108, 194, 74)
RETRY_GREYED = (156, 104, 42)  # the retry button's orange under the greyed tint (166 of 255)
# The item lessons: the heads-up button of the item handed over (the third of the row) and the
# item's colour, which its board picture and its cut-in share; the free cell the item lands on,
# by the player's head.
ITEM_BUTTON = (450, 1010)
ITEM_COLOURS = {"catfood": (224, 160, 96), "ball": (106, 160, 224)}
ITEM_CELL, PLAYER_CELL = (2, 3), (1, 3)
ITEM_BOX = (200, 446, 282, 526)           # cell (2, 3)
PLAYER_AT = (60, 486)                     # cell (0, 3)
PLAYER = (242, 179, 107)
FINGER_OVER_BUTTON = (430, 780, 570, 900)
CUT_IN_AT = (320, 515)                    # the resting cut-in, above its text


def count_of(shot, rgb, box, tolerance=6):
    return sum(n for c, n in region_counts(shot, *box).items() if near(tuple(c), rgb, tolerance))


def darkened(shot, x, y, undimmed):
    return sum(pixel(shot, x, y)) < 0.7 * sum(undimmed)


# ---- a lesson's steps, as a player meets them, each with what its pictures must show ---------

class Message:
    """A message (or page): pictured once a touch counts, then touched, on the board or at
    `touch`, a window point (a touch anywhere is the message's)."""

    def __init__(self, step, check=None, name=None, touch=None):
        self.step, self.check, self.touch = step, check, touch
        self.name = name or "step%d" % step

    def play(self, s, shot):
        s.add("board wait message %d" % self.step)
        shot(self.name)
        s.add("board screen tap %d %d" % self.touch if self.touch else "board tap 3 3", wait=0.1)

    def expect(self, shots, previous_message, board):
        got = shots[self.name]
        expect_pixel(got, 320, 400, CREAM, "the message popup's frame")
        box = (40, 380, 600, 760)
        text = region_counts(got, *box)
        assert sum(n for c, n in text.items() if not near(tuple(c), CREAM, 8)) > 1500, "%s: no message" % got
        # Each touch changed what the popup shows.
        assert previous_message is None or text != region_counts(previous_message, *box), \
            "%s: the same message as before" % got
        if self.check:
            self.check(got)
        return got


def drag_lines(s, down, to):
    """One drag: the piece under the down cell carried to the cell `to` (beyond the edge stops
    at it), with a move half way."""
    s.add("board down 1 %g %g" % down, wait=0.05)
    s.add("board move 1 %g %g" % ((down[0] + to[0]) / 2.0, (down[1] + to[1]) / 2.0), wait=0.05)
    s.add("board move 1 %g %g" % to, wait=0.05)
    s.add("board up 1 %g %g" % to, wait=0.1)


class Drag:
    """A drag step: pictured with its arrow and finger, then the one cat dragged; with
    `board_item`, the board item lit before and the cut-in its drop brings. A one-cell arrow
    lies mostly under the lit cat: `arrow` is the least of its pixels that show."""

    def __init__(self, step, down, to, board_item=None, arrow=1500):
        self.step, self.down, self.to, self.board_item, self.arrow = step, down, to, board_item, arrow

    def play(self, s, shot):
        s.add("board wait arrow %d" % self.step)
        shot("step%d" % self.step)
        drag_lines(s, self.down, self.to)
        if self.board_item:
            s.add("board wait cutin")
            shot("step%d-cutin" % self.step)

    def expect(self, shots, previous_message, board):
        got = shots["step%d" % self.step]
        assert count_of(got, ARROW, board.box) > self.arrow, "%s: no arrow" % got
        assert count_of(got, FINGER, board.box) > 1000, "%s: no finger" % got
        if not self.board_item:
            expect_pixel(got, *board.empty_at, EMPTY_CELL, "the board, not darkened")
        else:
            # The board item, arrow and cat in the light, the rest of the board darkened...
            (x, y), colour = self.board_item
            expect_pixel(got, x, y, colour, "the lit board item", 6)
            assert darkened(got, *board.empty_at, EMPTY_CELL), "%s: the board is not darkened" % got
            # ...and the cut-in with neither highlight nor darkening.
            cut_in = shots["step%d-cutin" % self.step]
            expect_pixel(cut_in, 320, 567, (176, 143, 216), "the board item's cut-in")
            expect_pixel(cut_in, *board.empty_at, EMPTY_CELL, "the board under the cut-in")
        return previous_message


class FreePlay:
    """A step that leaves the board to the player: pictured, then the drags that solve it."""

    def __init__(self, step, drags, name=None):
        self.step, self.drags = step, drags
        self.name = name or "step%d" % step

    def play(self, s, shot):
        s.add("board wait play %d" % self.step)
        shot(self.name)
        for down, to in self.drags:
            s.add("board wait play %d" % self.step)
            drag_lines(s, down, to)
            s.wait(1.0)  # the snap and any bounce

    def expect(self, shots, previous_message, board):
        got = shots[self.name]
        expect_pixel(got, *board.empty_at, EMPTY_CELL, "the board, free")
        assert count_of(got, ARROW, board.box) < 50, "%s: an arrow in free play" % got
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

    def expect(self, shots, previous_message, board):
        colour = ITEM_COLOURS[self.item]
        handed = shots["step%d" % self.step]
        expect_pixel(handed, *ITEM_BUTTON, colour, "the lit item button")
        assert darkened(handed, *board.empty_at, EMPTY_CELL), "%s: the board is not darkened" % handed
        assert count_of(handed, FINGER, FINGER_OVER_BUTTON) > 1500, "%s: no finger over the button" % handed
        placed = shots["step%d" % (self.step + 1)]
        # Lit among the darkened cells; its highlight pulses over it, paler or in its colour.
        lit = sum(n for c, n in region_counts(placed, *ITEM_BOX).items() if sum(c) > 420)
        assert lit > 3000, "%s: no lit item on %s" % (placed, ITEM_CELL)
        expect_pixel(placed, *PLAYER_AT, PLAYER, "the lit player", 6)
        assert darkened(placed, *board.empty_at, EMPTY_CELL), "%s: the board is not darkened" % placed
        cut_in = shots["step%d" % (self.step + 3)]
        expect_pixel(cut_in, *CUT_IN_AT, colour, "the item's cut-in")
        return previous_message


class Clear:
    """The clear popup of the step, pictured once its buttons answer; the greyed retry pressed
    (it does nothing), then next stage, which leaves for the map."""

    def __init__(self, step):
        self.step = step

    def play(self, s, shot):
        s.add("board wait clear")
        shot("step%d-clear" % self.step)
        s.add("board screen tap %d %d" % RETRY_BUTTON, wait=1.0)
        shot("step%d-clear-retry-pressed" % self.step)
        s.add("board screen tap %d %d" % NEXT_STAGE_BUTTON, wait=6.0)
        shot("step%d-map" % self.step)

    def expect(self, shots, previous_message, board):
        for name in ("clear", "clear-retry-pressed"):
            got = shots["step%d-%s" % (self.step, name)]
            expect_pixel(got, *NEXT_STAGE_BUTTON, NEXT_STAGE, "the next-stage button, active")
            expect_pixel(got, *RETRY_BUTTON, RETRY_GREYED, "the retry button, greyed")
        left = shots["step%d-map" % self.step]
        assert not near(pixel(left, *NEXT_STAGE_BUTTON), NEXT_STAGE, 10), "%s: still the clear popup" % left
        return previous_message


SETTINGS_BUTTON, SETTINGS_RETRY = (57, 967), (320, 650)


class RetryFromSettings:
    """In free play the settings button opens the in-stage settings, pictured; its retry starts
    the lesson again from its first message, with nothing sent to the server."""

    def __init__(self, step, first_message):
        self.step, self.first_message = step, first_message

    def play(self, s, shot):
        s.add("board wait play %d" % self.step)
        s.add("board screen tap %d %d" % SETTINGS_BUTTON, wait=1.5)
        shot("step%d-settings" % self.step)
        s.add("board screen tap %d %d" % SETTINGS_RETRY, wait=0.1)  # its up before the next wait

    def expect(self, shots, previous_message, board):
        got = shots["step%d-settings" % self.step]
        expect_pixel(got, 230, 640, (240, 160, 64), "the settings popup's retry button", 6)
        # The lesson's first message again, as it first was.
        box = (40, 380, 600, 760)
        again = shots[self.first_message]
        assert region_counts(again, *box) == region_counts(shots["step1"], *box), \
            "%s: not the lesson's first message" % again
        return previous_message


# Lesson 6's two snapshots, 160 x 225 in the popup: the claw game the right way up (the
# machine's red top above its pale blue room), the cat room with its cats standing.
def claw_game_picture(shot):
    top, bottom = (356, 452, 514, 490), (356, 630, 514, 672)
    assert count_of(shot, (226, 87, 76), top, 3) > 4000, "%s: no machine top at the top" % shot
    assert count_of(shot, (207, 227, 238), bottom, 3) > 4000, "%s: no room under the machine" % shot
    assert count_of(shot, (226, 87, 76), bottom, 3) < 500, "%s: the machine upside down" % shot
    # The cost, 30, in the count digits' red beside the text.
    assert count_of(shot, (226, 92, 91), (200, 575, 250, 612), 3) > 200, "%s: no 30 beside the text" % shot


def cat_room_picture(shot):
    room = (116, 456, 274, 680)
    assert count_of(shot, (239, 224, 200), room, 3) > 10000, "%s: no cat room" % shot
    assert count_of(shot, (242, 179, 107), room, 3) > 100, "%s: mike not in the room" % shot


# Cells (column, row from the top) of each lesson's board; a drag picks the cat at its first
# cell. The item lessons' boards are 8 high, so the item handed over lands on (2, 3), by the
# player's cat.
LESSONS = {
    1: [Message(1), Message(2), Drag(3, (1, 3), (8, 3)), Clear(4)],
    2: [Message(1), Drag(2, (4, 0), (-2, 0)), Drag(3, (4, 1), (-2, 1)), Drag(4, (3, 2), (3, -3)),
        Drag(5, (4, 2), (4, -3)), Drag(6, (5, 2), (5, -3)), Drag(7, (6, 2), (6, -3)), Drag(8, (1, 3), (8, 3)),
        Clear(9)],
    3: [Message(1), Drag(2, (3, 2), (-1, 2)), Drag(3, (4, 3), (4, -2)), Message(4), ItemUse(5, "catfood"),
        Drag(11, (1, 3), (8, 3)), Clear(12)],
    4: [Message(1), Drag(2, (2, 5), (-1, 5), arrow=300), Drag(3, (2, 6), (-1, 6), arrow=300),
        Drag(4, (4, 5), (4, -2)), Drag(5, (5, 5), (2, 5)), Drag(6, (5, 6), (2, 6)), Message(7), ItemUse(8, "ball"),
        Drag(14, (5, 4), (5, 6)), Drag(15, (1, 3), (8, 3)), Clear(16)],
    5: [Message(1), Drag(2, (4, 2), (-2, 2)), Drag(3, (3, 3), (3, -3)), Message(4),
        Drag(5, (4, 3), (4, -3), board_item=((400, 320), (227, 215, 241))), Message(8), Message(9),
        Drag(10, (1, 3), (8, 3)), Clear(11)],
    # The blocker up two cells, then the player right: the held goal's pages, then the clear.
    6: [Message(1), FreePlay(2, [((3, 3), (3, 1)), ((1, 3), (8, 3))]), Message(3), Message(4, claw_game_picture),
        Message(5, cat_room_picture), Message(6), Clear(7)],
    # Retried from the settings in free play: the first message again, whose touch on the
    # settings button is the message's. Then onto the warp; its copy comes out at (3, 4)
    # running down and goes on to the goal.
    7: [Message(1), Message(2), FreePlay(3, []), RetryFromSettings(3, "retried-step1"),
        Message(1, name="retried-step1", touch=SETTINGS_BUTTON), Message(2, name="retried-step2"),
        FreePlay(3, [((1, 1), (3, 1)), ((3, 4), (3, 9))], name="retried-step3"), Clear(3)],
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

    board = ITEM_BOARD if n in (3, 4) else SQUARE_BOARD
    previous = None
    for step in LESSONS[n]:
        previous = step.expect(shots, previous, board)
    # The next-stage button sent the record with the lesson in it, the one update of the run (a
    # retry sends none); the server holds it.
    udid = server.admin("last_udid")["udid"]
    sent = [json.loads(b[len("json="):]) for b in server.requests("update_user_info.php")]
    assert [b.get("tutorial_idx") for b in sent] == [n], "tutorial_idx of the updates sent: %r" % sent
    stored = server.record(udid)
    assert stored["tutorial_idx"] == n, "the server holds tutorial_idx %r, not %d" % (stored["tutorial_idx"], n)
    # An item lesson leaves 4 of the 5 handed over.
    for item in (step.item for step in LESSONS[n] if isinstance(step, ItemUse)):
        assert stored["item_data"][item] == 4, "the server holds %r of %s, not 4" % (stored["item_data"], item)
    print("ok: lesson %d played to its clear, tutorial_idx %d on the server" % (n, n))


if __name__ == "__main__":
    run_named({str(n): lambda exe, server, out, n=n: play_lesson(n, exe, server, out) for n in LESSONS}, sys.argv)
