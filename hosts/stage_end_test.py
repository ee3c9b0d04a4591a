#!/usr/bin/env python3
"""A stage's end of play, its items and its popups end to end in the headless host: the game
boots against a local game server of the run's own with a seeded player, enters a stage with
--stage N, and a script of board events plays it (cells of the board, and window points for the
heads-up buttons and the popups, all timed from the board's load). Every step writes a PNG,
checked here by a few of its pixels; the server's journal and stored record show what reached it.

    stage_end_test.py RUN NEKO_HEADLESS NEKO_DEVSERVER OUTDIR

RUN is one of the runs below (`clear`, `game_over_moves`, ...)."""
import json
import os
import plistlib
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from host_run import Script, expect_pixel, near, region_counts, run_host, run_named  # noqa: E402
from png_rows import pixel  # noqa: E402

# Frames of 1/20 s the boot may take before the stage's board stands.
BOOT_FRAMES = 600
# A player done with the lessons, with lives to play.
PLAYER = {"tutorial_idx": 7, "life_num": 5, "matatabi_num": 0, "niku9_num": 10, "play_data": []}


class BoardScript(Script):
    """A script whose steps count from the first frame after the stage's board loaded: board cells
    for the pieces, window points for the buttons and popups."""

    def tap(self, x, y, wait=2.0):
        self.add("board screen tap %g %g" % (x, y), wait)

    def drag(self, cell, to, wait=1.0):
        """A piece picked on `cell` carried to the cell `to` and let go."""
        self.carry("board", cell, to, wait)

    def slide(self, start, end, wait=1.0):
        """A finger down on a window point, moved to another and lifted there."""
        self.carry("board screen", start, end, wait)

    def carry(self, form, start, end, wait):
        """Down, a move a frame later, up the frame after, in the board events' form given."""
        self.add("%s down 1 %g %g" % (form, start[0], start[1]))
        self.now += 1
        self.add("%s move 1 %g %g" % (form, end[0], end[1]))
        self.now += 1
        self.add("%s up 1 %g %g" % (form, end[0], end[1]), wait)

    def shot(self, name, wait=0.0):
        path = os.path.join(self.out, name + ".png")
        self.add("board shot " + path, wait)
        return path

    def write(self, path):
        self.last = self.now + BOOT_FRAMES
        super().write(path)


def play(exe, server, out, script, stage):
    return run_host(exe, server, out, script, args=("--stage", str(stage)))


# ---- stage 8, a move stage of 7 x 7 cells whose player one drag to the right clears -----------

PLAYER_CELL, GOAL_CELL = (0, 3), (6, 3)


def window_point(cx, cy):
    """The middle of a cell of stage 8's board in the window: 7 cells of 81 pixels from (37, 283)."""
    return (37 + 81 * cx + 40, 283 + 81 * cy + 40)


def nudge(s, n, wait=1.0):
    """The three-cell cat of the bottom row one cell right or back: a move that clears nothing."""
    if n % 2 == 0:
        s.drag((0, 6), (1, 6), wait)
    else:
        s.drag((1, 6), (0, 6), wait)


CLEAR_POPUP = {"retry": (320, 705), "next stage": (320, 815)}
GAME_OVER_POPUP = {"continue": (320, 582), "retry": (320, 695), "map": (320, 815)}
SETTINGS_BUTTON = (57, 967)
SETTINGS_POPUP = {"music off": (449, 399), "retry": (320, 655), "map": (320, 748), "close": (590, 297)}
# Beside the words of the music row's buttons, and the sound row's ON.
MUSIC_ON, MUSIC_OFF, SOUND_ON = (290, 378), (420, 378), (290, 476)
ITEM_BUTTONS = {"nekojarashi": (173, 985), "nezumi": (311, 985), "catfood": (449, 985), "heater": (588, 985)}
ITEM_HELP_BUTTON, ITEM_HELP_OK = (594, 258), (320, 705)
ITEM_POPUP = {"catfood": (428, 574), "close": (609, 148)}
CATFOOD_COUNT = (235, 555, 305, 595)  # "x 0" of the cat food row

CREAM = (255, 244, 224)  # the popup frames' ground
HEADER = (251, 227, 184)  # the stage's header, not dimmed
BOARD = (244, 236, 216)  # an empty cell of the board
GREEN_BUTTON = (108, 194, 74)
LIT, UNLIT = (240, 138, 60), (216, 208, 200)  # a radio button chosen and not
MAP_SHOP_BUTTON = (70, 915)


def counters(log, shot):
    """The stage's counters that the board shot printed: moves_left, used, cleared, label, ..."""
    for line in log.splitlines():
        if "-> %s:" % shot in line:
            return dict(word.split("=", 1) for word in line.split(": ", 1)[1].split() if "=" in word)
    raise AssertionError("no board shot %s in the log" % shot)


def updates(server):
    """The records the stage sent, oldest first."""
    return [json.loads(body[len("json="):]) for body in server.requests("update_user_info.php")]


def on_map(shot):
    expect_pixel(shot, *MAP_SHOP_BUTTON, GREEN_BUTTON, "the map's shop button")


def run_clear(exe, server, out):
    """One drag clears stage 8: its cut-in, the clear popup with three paw pads; its next-stage
    button sends the record behind the loading indicator and fades to the map."""
    player = server.seed_player(PLAYER)
    s = BoardScript(out)
    s.at(5)  # the start spotlight is over
    shots = {"board": s.shot("stage8", wait=0.25)}
    s.drag(PLAYER_CELL, GOAL_CELL, wait=1.4)
    shots["cut_in"] = s.shot("clear_cut_in", wait=3.6)
    shots["popup"] = s.shot("clear_popup", wait=1)
    s.tap(*CLEAR_POPUP["next stage"], wait=4)
    shots["map"] = s.shot("map_after_clear")
    log = play(exe, server, out, s, 8)

    expect_pixel(shots["board"], 320, 60, HEADER, "the stage's header")
    assert counters(log, shots["cut_in"])["cleared"] == "1", "clear_cut_in.png: not cleared"
    expect_pixel(shots["cut_in"], 150, 600, (255, 215, 94), "the clear cut-in")
    popup = shots["popup"]
    expect_pixel(popup, 320, 960, CREAM, "the clear popup's frame")
    for x in (250, 320, 390):
        expect_pixel(popup, x, 525, (240, 138, 60), "an earned paw pad")
    expect_pixel(popup, *CLEAR_POPUP["next stage"], GREEN_BUTTON, "the next-stage button")
    on_map(shots["map"])
    sent = updates(server)
    assert len(sent) == 1, "the clear sent %d updates" % len(sent)
    rows = sent[0].get("updated_play_data")
    assert isinstance(rows, list) and len(rows) == 1 and rows[0]["stage_no"] == 8 and rows[0]["score_move"] == 1, \
        "updated_play_data: %r" % rows
    assert "play_data" not in sent[0], "the update carries play_data"
    stored = server.record(player["udid"])
    assert stored["niku9_num"] == 13, "the server holds %r paw pads, not 13" % stored["niku9_num"]
    row = stored["play_data"][7]
    assert (row["stage_no"], row["score_move"], row["score_time"]) == (8, 1, rows[0]["score_time"]), \
        "the server's row 8: %r" % row
    print("ok: clear of stage 8 (time score %s), its record on the server" % row["score_time"])


def run_game_over_moves(exe, server, out):
    """Four moves that clear nothing lose stage 8: its cut-in and popup; the continue for 9
    catnip gives eight moves; eight more lose it again, and the map button leaves with the
    record: no catnip, the life the stage took."""
    player = server.seed_player(dict(PLAYER, matatabi_num=9))
    s = BoardScript(out)
    s.at(5)
    for n in range(4):
        nudge(s, n)
    s.wait(0.5)  # the cut-in drops in a second after the move
    shots = {"cut_in": s.shot("game_over_cut_in", wait=4)}
    shots["popup"] = s.shot("game_over_moves", wait=1)
    s.tap(*GAME_OVER_POPUP["continue"], wait=2)
    shots["continued"] = s.shot("continued_moves", wait=0.25)
    for n in range(8):
        nudge(s, n)
    s.wait(4.5)
    shots["again"] = s.shot("game_over_again", wait=1)
    s.tap(*GAME_OVER_POPUP["map"], wait=4)
    shots["map"] = s.shot("map_after_game_over")
    log = play(exe, server, out, s, 8)

    assert counters(log, shots["cut_in"])["game_over"] == "1", "game_over_cut_in.png: not lost"
    expect_pixel(shots["cut_in"], 100, 600, (154, 166, 184), "the game-over cut-in")
    popup = shots["popup"]
    expect_pixel(popup, 320, 960, CREAM, "the game-over popup's frame")
    expect_pixel(popup, *GAME_OVER_POPUP["continue"], GREEN_BUTTON, "the continue button")
    continued = counters(log, shots["continued"])
    assert (continued["game_over"], continued["label"]) == ("0", "8"), "after the continue: %r" % continued
    expect_pixel(shots["continued"], 320, 60, HEADER, "the stage again")
    again = counters(log, shots["again"])
    assert (again["game_over"], again["used"]) == ("1", "12"), "lost again: %r" % again
    expect_pixel(shots["again"], 320, 960, CREAM, "the second game-over popup")
    on_map(shots["map"])
    sent = updates(server)
    stored = server.record(player["udid"])
    assert len(sent) == 1 and sent[0]["matatabi_num"] == 0, "the updates sent: %r" % sent
    assert (stored["matatabi_num"], stored["life_num"]) == (0, 4), \
        "the server holds %r catnip and %r lives" % (stored["matatabi_num"], stored["life_num"])
    print("ok: game over by moves, the continue for catnip, the map")


def run_game_over_time(exe, server, out):
    """Stage 7's 45 s run out: the game-over popup of a time stage; its retry sends the life the
    stage took and starts the stage again."""
    player = server.seed_player(PLAYER)
    s = BoardScript(out, dt=0.1)  # the 45 s in fewer frames
    s.at(50)
    shots = {"popup": s.shot("game_over_time", wait=1)}
    s.tap(*GAME_OVER_POPUP["retry"], wait=5)
    shots["retried"] = s.shot("retried_time_stage")
    log = play(exe, server, out, s, 7)

    lost = counters(log, shots["popup"])
    assert (lost["game_over"], lost["label"]) == ("1", "00:00.00"), "game_over_time.png: %r" % lost
    expect_pixel(shots["popup"], 320, 960, CREAM, "the game-over popup's frame")
    expect_pixel(shots["popup"], *GAME_OVER_POPUP["continue"], GREEN_BUTTON, "the continue button")
    retried = counters(log, shots["retried"])
    assert retried["game_over"] == "0" and retried["label"].startswith("00:4"), "the retried stage: %r" % retried
    expect_pixel(shots["retried"], 320, 60, HEADER, "the stage's header")
    stored = server.record(player["udid"])
    assert len(updates(server)) == 1 and stored["life_num"] == 4, \
        "%d updates sent; the server holds %r lives" % (len(updates(server)), stored["life_num"])
    print("ok: game over by time, the retry")


def run_settings(exe, server, out):
    """The settings button's popup over stage 8; music off is stored; its retry starts the stage
    again, where the popup shows the music still off; its map button leaves."""
    player = server.seed_player(PLAYER)
    s = BoardScript(out)
    s.at(5)
    s.tap(*SETTINGS_BUTTON)
    shots = {"popup": s.shot("settings", wait=0.25)}
    s.tap(*SETTINGS_POPUP["music off"], wait=0.5)
    shots["music_off"] = s.shot("settings_music_off", wait=0.25)
    s.tap(*SETTINGS_POPUP["retry"], wait=6)
    shots["retried"] = s.shot("retried_from_settings", wait=0.25)
    s.tap(*SETTINGS_BUTTON)
    shots["again"] = s.shot("settings_after_retry", wait=0.25)
    s.tap(*SETTINGS_POPUP["map"], wait=4)
    shots["map"] = s.shot("map_after_settings")
    log = play(exe, server, out, s, 8)

    popup = shots["popup"]
    expect_pixel(popup, 320, 560, (238, 241, 248), "the settings popup's frame")
    for name, lit in ((MUSIC_ON, LIT), (MUSIC_OFF, UNLIT), (SOUND_ON, LIT)):
        expect_pixel(popup, *name, lit, "a sound switch")
    for shot in (shots["music_off"], shots["again"]):
        expect_pixel(shot, *MUSIC_ON, UNLIT, "music ON")
        assert not near(pixel(shot, *MUSIC_OFF), UNLIT, 20), "%s: music OFF not chosen" % os.path.basename(shot)
    with open(os.path.join(out, "data", "nekopuzzle", "UserDefault.xml"), "rb") as f:
        assert plistlib.load(f).get("isMuteBGM") == 1, "isMuteBGM is not stored"
    retried = counters(log, shots["retried"])
    assert (retried["used"], retried["game_over"]) == ("0", "0"), "the retried stage: %r" % retried
    on_map(shots["map"])
    stored = server.record(player["udid"])
    assert len(updates(server)) == 2 and stored["life_num"] == 3, \
        "%d updates sent; the server holds %r lives" % (len(updates(server)), stored["life_num"])
    print("ok: in-stage settings, the music switch stored, retry and map")


def run_items(exe, server, out):
    """Cat food, none owned, opens the item popup, where 5 of 12 catnip buy one; the mouse placed
    lights its targets, its help explains it, and dropped on a cat drawn like two others its
    sliding cut-in plays and the three jump off; leaving sends the counts and the catnip."""
    player = server.seed_player(dict(PLAYER, matatabi_num=12, item_data={"nezumi": 2}))
    s = BoardScript(out)
    s.at(5)
    s.tap(*ITEM_BUTTONS["catfood"])
    shots = {"popup": s.shot("item_popup", wait=0.25)}
    s.tap(*ITEM_POPUP["catfood"], wait=1)
    shots["bought"] = s.shot("item_bought", wait=0.25)
    s.tap(*ITEM_POPUP["close"])
    s.tap(*ITEM_BUTTONS["nezumi"])
    shots["placed"] = s.shot("nezumi_placed", wait=0.25)
    s.tap(*ITEM_HELP_BUTTON, wait=1)
    shots["help"] = s.shot("item_help", wait=0.25)
    s.tap(*ITEM_HELP_OK, wait=1)
    # The mouse, on the cell where the spiral starts, dragged onto the top row's cat: the drag
    # carries an item half again as far as the finger goes.
    item, target = window_point(3, 3), window_point(4, 0)
    s.slide(item, (item[0] + (target[0] - item[0]) / 1.5, item[1] + (target[1] - item[1]) / 1.5), wait=1.5)
    shots["cut_in"] = s.shot("nezumi_cut_in", wait=5)
    shots["used"] = s.shot("nezumi_used", wait=0.25)
    s.tap(*SETTINGS_BUTTON)
    s.tap(*SETTINGS_POPUP["map"], wait=4)
    shots["map"] = s.shot("map_after_items")
    play(exe, server, out, s, 8)

    popup = shots["popup"]
    expect_pixel(popup, 320, 960, CREAM, "the item popup's frame")
    expect_pixel(popup, *ITEM_POPUP["catfood"], GREEN_BUTTON, "the cat food row's exchange button")
    assert region_counts(popup, *CATFOOD_COUNT) != region_counts(shots["bought"], *CATFOOD_COUNT), \
        "item_bought.png: the cat food count did not change"
    placed = shots["placed"]
    expect_pixel(placed, *window_point(3, 3), (237, 237, 237), "the mouse on the board")
    expect_pixel(placed, *window_point(4, 0), (154, 208, 245), "a cat the mouse acts on, lit")
    expect_pixel(placed, *window_point(0, 0), (98, 94, 86), "an empty cell, dark")
    expect_pixel(placed, *ITEM_HELP_BUTTON, (240, 160, 48), "the item help button")
    expect_pixel(shots["help"], 320, 640, CREAM, "the item help's frame")
    expect_pixel(shots["help"], *ITEM_HELP_OK, GREEN_BUTTON, "the item help's OK")
    expect_pixel(shots["cut_in"], 100, 600, (176, 176, 176), "the mouse's cut-in")
    used = shots["used"]
    for cell in ((4, 0), (6, 1), (4, 5)):
        expect_pixel(used, *window_point(*cell), BOARD, "a cell the mouse's cats left")
    expect_pixel(used, *window_point(0, 6), (168, 230, 161), "the cat drawn otherwise")
    on_map(shots["map"])
    stored = server.record(player["udid"])
    assert len(updates(server)) == 1, "%d updates sent" % len(updates(server))
    assert stored["matatabi_num"] == 7 and stored["item_data"] == {"catfood": 1, "nezumi": 1}, \
        "the server holds %r catnip and items %r" % (stored["matatabi_num"], stored["item_data"])
    print("ok: item popup and its exchange, the mouse placed, its help, used with its cut-in")


RUNS = {"clear": run_clear, "game_over_moves": run_game_over_moves, "game_over_time": run_game_over_time,
        "settings": run_settings, "items": run_items}


if __name__ == "__main__":
    run_named(RUNS, sys.argv)
