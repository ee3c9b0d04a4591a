#!/usr/bin/env python3
"""The world map's popups and side screens end to end in the headless host: the game boots
against a local game server of the run's own, with a player seeded through its admin hooks, and
the script taps its way through the map as a player would. Every step writes a PNG, checked
here by a few of its pixels; the server's journal and stored record show what reached it.

    map_popups_test.py RUN NEKO_HEADLESS NEKO_DEVSERVER OUTDIR

RUN is one of the runs below (`menus`, `stage_detail`, ...)."""
import json
import os
import plistlib
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from host_run import (Script, boot_to_map, expect_colour, expect_pixel, near, region_counts,  # noqa: E402
                      run_host, run_named, wait_for_request)
from png_rows import pixel  # noqa: E402

# Window points at 640x1136.
MENU_BUTTON, SHOP_BUTTON, STAGE_1 = (70, 1090), (70, 960), (320, 855)
MAIN_MENU = {"claw game": (130, 447), "inbox": (320, 447), "cat room": (510, 447), "news": (130, 541),
             "records": (320, 541), "settings": (510, 541), "help": (130, 636), "codes": (320, 636),
             "close": (608, 356)}
BIG_POPUP_CLOSE = (608, 148)
CREAM = (255, 244, 224)  # the popup frames' ground
# A player done with the lessons: no spotlight, and a stage's start enters the stage itself.
PLAYER = {"tutorial_idx": 7}
# The loading indicator stays up 1.5 s of frame time counted at most 0.04 s a frame, so 1.9 s
# at the runs' 1/20 s step: what a reply brings shows only after that.
AFTER_LOADING = 2.5


def dimmed(shot, undimmed_rgb, x=600, y=60):
    """The map behind a popup is darkened."""
    return sum(pixel(shot, x, y)) < 0.7 * sum(undimmed_rgb)


def ink_in(shot, box, ground=CREAM):
    """Pixels in the box that are not the ground: written text or pictures."""
    counts = region_counts(shot, *box)
    return sum(n for rgb, n in counts.items() if not near(tuple(rgb), ground, 8))


# ---- the main menu and what it opens ---------------------------------------------------------

def run_menus(exe, server, out):
    """Main menu, help (page 1 and the two-picture page), news with rows (the news badge gone
    once they are read), play records, shop."""
    player = server.seed_player(dict(PLAYER, play_data=[{"stage_no": 1, "score_time": 0, "score_move": 7},
                                                        {"stage_no": 2, "score_time": 4523, "score_move": 0}]))
    for n in range(3):
        server.admin("seed_news", {"display_date": "2026/12/2%d" % n, "body": "News %d\nsecond line" % n})
    s = Script(out)
    boot_to_map(s)
    shots = {}
    shots["map"] = s.shot("map", wait=0.25)
    s.tap(*MENU_BUTTON, wait=1.5)
    shots["main_menu"] = s.shot("main_menu", wait=0.25)
    s.tap(*MAIN_MENU["help"])
    shots["help_page1"] = s.shot("help_page1", wait=0.25)
    s.tap(140, 990, wait=1.5)  # the last tab: its page has two pictures
    shots["help_purchases"] = s.shot("help_purchases", wait=0.25)
    s.back(wait=3)
    s.tap(*MENU_BUTTON, wait=1.5)
    s.tap(*MAIN_MENU["news"])
    shots["news"] = s.shot("news", wait=0.25)
    s.tap(*BIG_POPUP_CLOSE)
    s.tap(*MENU_BUTTON, wait=1.5)
    shots["main_menu_read"] = s.shot("main_menu_read", wait=0.25)
    s.tap(*MAIN_MENU["close"])
    s.tap(*MENU_BUTTON, wait=1.5)
    s.tap(*MAIN_MENU["records"])
    shots["records"] = s.shot("records", wait=0.25)
    s.back(wait=3)
    s.tap(*SHOP_BUTTON)
    shots["shop"] = s.shot("shop", wait=0.25)
    s.tap(*BIG_POPUP_CLOSE, wait=2)
    shots["map_again"] = s.shot("map_again")
    run_host(exe, server, out, s)

    ground = pixel(shots["map"], 600, 60)
    expect_pixel(shots["map"], 70, 915, (108, 194, 74), "the map's shop button")
    # The main menu over the dimmed map, with the news badge on its news button.
    menu = shots["main_menu"]
    expect_pixel(menu, 320, 730, CREAM, "the main menu's frame")
    assert dimmed(menu, ground), "main_menu.png: the map is not dimmed"
    for name, (x, y) in MAIN_MENU.items():
        assert not near(pixel(menu, x, y), CREAM, 8), "main_menu.png: no %s button" % name
    # The news badge, on the menu's news button and the HUD's menu button, until the list is read.
    badge = (216, 58, 42)
    expect_pixel(shots["map"], 125, 1128, badge, "the menu button's badge")
    expect_pixel(menu, 210, 580, badge, "the news button's badge")
    assert not near(pixel(shots["main_menu_read"], 210, 580), badge, 40), "main_menu_read.png: the news badge stayed"
    assert not near(pixel(shots["map_again"], 125, 1128), badge, 40), "map_again.png: the menu badge stayed"
    # Help: page 1's text, then the last tab's two pictures one over the other.
    expect_pixel(shots["help_page1"], 320, 1100, (255, 244, 224), "help's tab frame", 12)
    assert ink_in(shots["help_page1"], (40, 520, 600, 700), pixel(shots["help_page1"], 320, 300)) > 3000, \
        "help_page1.png: no page text"
    page7 = shots["help_purchases"]
    background = pixel(page7, 320, 150)
    assert ink_in(page7, (40, 330, 600, 400), background) > 3000, "help_purchases.png: no first picture"
    assert ink_in(page7, (40, 590, 600, 690), background) > 3000, "help_purchases.png: no second picture"
    # News: three rows under the heading, from the server's news table.
    news = shots["news"]
    expect_pixel(news, 320, 960, CREAM, "the news frame")
    assert ink_in(news, (60, 320, 580, 900)) > 2500, "news.png: no rows"
    reads = server.requests("get_information.php")
    assert reads == ["udid=" + player["udid"]], "get_information bodies: %r" % reads
    # Play records: the two seeded records' rows filled.
    records = shots["records"]
    assert ink_in(records, (40, 540, 460, 610), pixel(records, 100, 760)) > 1000, "records.png: row 1 empty"
    assert ink_in(records, (40, 620, 460, 690), pixel(records, 100, 760)) > 1000, "records.png: row 2 empty"
    # Shop: its rows' buttons.
    for y in (330, 430, 530, 630):
        expect_pixel(shots["shop"], 540, y, (108, 194, 74), "a shop row's button", 10)
    expect_pixel(shots["map_again"], 70, 915, (108, 194, 74), "the map after the shop")
    print("ok: main menu, help, news, records, shop")


def run_help_1024(exe, server, out):
    """Help on a 640x1024 window, the shortest design: page 1 and the two-picture page, their
    view 361 high between the tab frame and the top."""
    server.seed_player(PLAYER)
    s = Script(out)
    # Window points at 640x1024: what stands on the bottom edge is 112 higher than at 1136,
    # what is centred 56.
    s.at(7.0)
    s.tap(160, 941, wait=3.0)  # the title's start
    shots = {"map": s.shot("map_1024", wait=0.25)}
    s.tap(70, 978, wait=1.5)  # the menu button
    shots["menu"] = s.shot("main_menu_1024", wait=0.25)
    s.tap(130, 580)  # help
    shots["page1"] = s.shot("help_page1_1024", wait=0.25)
    s.tap(140, 878, wait=1.5)  # the last tab
    shots["page7"] = s.shot("help_purchases_1024", wait=0.25)
    run_host(exe, server, out, s, args=["--size", "640x1024"])

    expect_pixel(shots["menu"], 320, 674, CREAM, "the main menu's frame")
    page1, page7 = shots["page1"], shots["page7"]
    for shot in (page1, page7):
        name = os.path.basename(shot)
        expect_pixel(shot, 130, 698, (240, 138, 60), name + ": the first tab", 10)
        expect_pixel(shot, 580, 960, CREAM, name + ": the tab frame")
        # The page ends 20 above the tab frame: nothing of it over the frame's top.
        assert ink_in(shot, (40, 625, 600, 650)) == 0, name + ": the page runs over the tab frame"
    ground = pixel(page1, 320, 300)
    # Page 1, taller than the 361 of its view, shows its top: its heading just above the frame.
    assert ink_in(page1, (40, 500, 600, 594), ground) > 3000, "help_page1_1024.png: no page text"
    # The two pictures one over the other from the view's top at 233: the first's line at its
    # middle, the second's top line at the view's foot.
    assert ink_in(page7, (40, 300, 600, 370), ground) > 3000, "help_purchases_1024.png: no first picture"
    assert ink_in(page7, (40, 560, 600, 594), ground) > 2000, "help_purchases_1024.png: no second picture"
    assert ink_in(page7, (40, 440, 600, 540), ground) < 300, "help_purchases_1024.png: the pictures overlap"
    print("ok: help at 640x1024")


def run_settings(exe, server, out):
    """Settings with the music off, the data-transfer menu, the own code and its copied notice,
    the code entry with typed text."""
    server.seed_player(PLAYER)
    s = Script(out)
    boot_to_map(s)
    shots = {}
    s.tap(*MENU_BUTTON, wait=1.5)
    s.tap(*MAIN_MENU["settings"])
    s.tap(450, 471, wait=0.5)  # music off
    shots["settings"] = s.shot("settings_music_off", wait=0.25)
    s.tap(320, 680, wait=2.5)  # data transfer
    shots["transfer_menu"] = s.shot("transfer_menu", wait=0.25)
    s.tap(320, 568, wait=2.5)  # show my code
    shots["own_code"] = s.shot("own_code", wait=0.25)
    s.tap(520, 705, wait=1)  # copy
    shots["copied"] = s.shot("code_copied", wait=0.25)
    s.tap(608, 356, wait=1.5)  # the notice's close: the own code stays
    s.tap(330, 708, wait=2)  # OK
    s.tap(*MENU_BUTTON, wait=1.5)
    s.tap(*MAIN_MENU["settings"])
    s.tap(320, 680, wait=2.5)
    s.tap(320, 698, wait=2.5)  # enter a code
    shots["code_entry"] = s.shot("code_entry", wait=0.25)
    s.tap(320, 540, wait=0.25)  # the code box
    s.type('  AB& +%="CD \t')
    shots["code_typed"] = s.shot("code_typed", wait=0.25)
    s.tap(425, 678)  # cancel
    run_host(exe, server, out, s)

    # Settings with the music off: OFF lit, ON not.
    settings = shots["settings"]
    expect_pixel(settings, 320, 400, CREAM, "the settings frame")
    # Beside the buttons' words: music ON and the effects' OFF unlit, music OFF and effects ON lit.
    unlit = pixel(settings, 405, 590)
    assert near(pixel(settings, 275, 480), unlit), "settings_music_off.png: music ON still lit"
    assert not near(pixel(settings, 405, 480), unlit), "settings_music_off.png: music OFF not lit"
    assert not near(pixel(settings, 275, 590), unlit), "settings_music_off.png: effects ON not lit"
    # Data transfer: the menu, the own code in its yellow box, the copied notice over it.
    expect_pixel(shots["transfer_menu"], 320, 568, (111, 195, 216), "show-my-code button")
    expect_pixel(shots["transfer_menu"], 320, 698, (240, 138, 60), "enter-a-code button")
    code = shots["own_code"]
    assert ink_in(code, (100, 535, 540, 590), pixel(code, 110, 540)) > 800, "own_code.png: no code in the box"
    expect_pixel(shots["copied"], 320, 700, CREAM, "the copied notice")
    assert ink_in(shots["copied"], (100, 540, 540, 590)) > 800, "code_copied.png: no notice text"
    # The code entry: empty box, then the typed text in it.
    box = (95, 510, 545, 570)
    empty = ink_in(shots["code_entry"], box, (255, 255, 255))
    typed = ink_in(shots["code_typed"], box, (255, 255, 255))
    assert typed > empty + 800, "code_typed.png: no typed text (%d against %d)" % (typed, empty)
    print("ok: settings, data transfer")


# ---- a stage tap: the detail, the cat picker over it, the start ------------------------------

def run_stage_detail(exe, server, out):
    """A stage tap opens the stage detail; its cat opens the picker over it, where another owned
    cat is chosen and stored on the server; the detail's start enters the stage."""
    player = server.seed_player(dict(PLAYER, vezu_data=["mike", "tya"],
                                     play_data=[{"stage_no": 1, "score_time": 0, "score_move": 7}]))
    s = Script(out)
    boot_to_map(s)
    shots = {}
    s.tap(*STAGE_1)
    shots["detail"] = s.shot("stage_detail", wait=0.25)
    s.tap(210, 705)  # the player's cat
    shots["picker"] = s.shot("cat_picker", wait=0.25)
    s.tap(485, 782, wait=0.5)  # tya's row
    shots["chosen"] = s.shot("cat_picker_chosen", wait=0.25)
    s.tap(*BIG_POPUP_CLOSE, wait=3)
    shots["detail_tya"] = s.shot("stage_detail_new_cat", wait=0.25)
    s.tap(428, 707, wait=3)  # play
    shots["stage"] = s.shot("stage_entered", wait=5)  # after the start spotlight
    run_host(exe, server, out, s)

    detail = shots["detail"]
    expect_pixel(detail, 320, 420, CREAM, "the stage detail's frame")
    # Seven moves earn two of stage 1's three paws.
    earned, unearned = pixel(detail, 250, 466), pixel(detail, 390, 466)
    assert near(pixel(detail, 320, 466), earned) and not near(earned, unearned, 20), \
        "stage_detail.png: paws %s %s %s" % (earned, pixel(detail, 320, 466), unearned)
    picker = shots["picker"]
    expect_pixel(picker, 320, 960, CREAM, "the cat picker's frame")
    # Not owned: a grey silhouette inside the cat's outline; owned: the cat's own picture.
    expect_pixel(picker, 115, 453, (126, 102, 96), "a cat not owned", 1)
    assert not near(pixel(picker, 115, 343), (126, 102, 96), 10), "cat_picker.png: the own cat is grey"
    chosen_button = pixel(picker, 440, 343)
    assert not near(pixel(picker, 440, 783), chosen_button, 20), "cat_picker.png: tya's row already chosen"
    assert near(pixel(shots["chosen"], 440, 785), chosen_button, 3), "cat_picker_chosen.png: tya not chosen"
    stored = server.record(player["udid"])
    assert stored["my_vezu"] == "tya", "the server holds my_vezu %r" % stored["my_vezu"]
    assert len(server.requests("update_user_info.php")) == 1, "the choice was not sent once"
    # The detail shows the new cat where the old one was.
    assert pixel(shots["detail_tya"], 210, 670) != pixel(detail, 210, 670), "stage_detail_new_cat.png: same cat"
    # The chosen cat has no board pictures among the placeholder cat groups, so its stage has
    # no player cat and stays dimmed: the stage's header shows it was entered.
    expect_pixel(shots["stage"], 320, 60, (251, 227, 184), "the stage's header")
    print("ok: stage detail, cat picker, the stage entered")


# ---- the map's entry queue: the daily scratch card, then the review request ------------------

CARD_CELLS = [(x, y) for y in (417, 557, 697) for x in (200, 320, 440)]


def run_entry_popups(exe, server, out):
    """The first entry shows the daily scratch card: one cell scratched wins, the rest uncover,
    and closing it sends the award behind the loading indicator. The next entry of the map (back
    from the play records) shows the review request, which the day's card had kept back."""
    player = server.seed_player(dict(PLAYER, daily_login_bonus_flag=1, review_request_flag=1))
    s = Script(out)
    boot_to_map(s)
    shots = {"covered": s.shot("scratch_card_covered", wait=1)}
    s.tap(320, 557, wait=0.2)
    shots["won"] = s.shot("scratch_card_won", wait=3.5)
    shots["all"] = s.shot("scratch_card_all", wait=0.25)
    s.tap(320, 922, wait=0.5)  # to the map
    shots["loading"] = s.shot("scratch_card_sending", wait=3.5)
    s.tap(*MENU_BUTTON)
    s.tap(*MAIN_MENU["records"], wait=2.5)
    s.back(wait=4)
    shots["review"] = s.shot("review", wait=0.25)
    run_host(exe, server, out, s)

    waku = pixel(shots["covered"], 175, 395)
    for x, y in CARD_CELLS:
        expect_pixel(shots["covered"], x - 25, y - 22, waku, "a covered cell")
    covered = [cell for cell in CARD_CELLS if near(pixel(shots["won"], cell[0] - 25, cell[1] - 22), waku)]
    assert (320, 557) not in covered and len(covered) == 8, "scratch_card_won.png: covered cells %s" % covered
    covered = [cell for cell in CARD_CELLS if near(pixel(shots["all"], cell[0] - 25, cell[1] - 22), waku)]
    assert not covered, "scratch_card_all.png: still covered %s" % covered
    expect_pixel(shots["all"], 210, 922, (108, 194, 74), "the to-the-map button", 10)
    assert dimmed(shots["loading"], pixel(shots["all"], 320, 1050), 320, 1050), \
        "scratch_card_sending.png: no loading veil"
    sent = server.requests("update_user_info.php")
    assert len(sent) == 1, "the card sent %d updates" % len(sent)
    stored = server.record(player["udid"])
    assert stored["daily_login_bonus_flag"] == 0, "the server's bonus flag is %r" % stored["daily_login_bonus_flag"]
    won = stored.get("login_bonus_item_data")
    assert isinstance(won, dict) and len(won) == 1, "the award on the server: %r" % won
    review = shots["review"]
    expect_pixel(review, 320, 700, CREAM, "the review request's frame")
    assert ink_in(review, (60, 380, 580, 560)) > 1500, "review.png: no request text"
    print("ok: scratch card (won %s), review request" % won)


# ---- the rewarded-video mouse, and the review request it kept waiting ------------------------

MOUSE_POPUP = (320, 738)  # the introduction, at 0.35 of the height from the bottom
MOUSE_SEAT = (472, 961)   # where the mouse sits beside it: its frame's lower right corner


def run_mouse(exe, server, out):
    """A mouse visit due at every entry and a video ready: the mouse runs in beside its
    introduction, which fades in after 3 s; a tap on it closes it, and the mouse, tapped as it
    sets off, plays the video to its end: one catnip, recorded on the server, and the cut-in
    with the counter's new number once it has landed. The review request that waited behind the
    mouse comes at the next stage tap, a second later; the tap after opens the stage."""
    server.admin("mode", {"movie_ad_timing": 1})
    player = server.seed_player(dict(PLAYER, matatabi_num=5, review_request_flag=1))
    s = Script(out)
    boot_to_map(s)
    shots = {"entering": s.shot("mouse_entering", wait=2.5)}
    shots["introduced"] = s.shot("mouse_introduction", wait=0.25)
    s.tap(*MOUSE_POPUP, wait=0.1)
    s.tap(*MOUSE_SEAT, wait=0.5)  # as it sets off: the video
    shots["video"] = s.shot("mouse_video_watched", wait=0.2)
    s.wait(AFTER_LOADING + 1)
    shots["cut_in"] = s.shot("mouse_catnip_cut_in", wait=0.25)
    s.tap(320, 568, wait=1.5)  # the cut-in closes at a touch
    shots["after"] = s.shot("mouse_cut_in_closed", wait=0.25)
    s.tap(*STAGE_1, wait=0.5)
    shots["waiting"] = s.shot("stage_tap_waiting_popup", wait=1.5)
    shots["review"] = s.shot("stage_tap_review", wait=0.25)
    s.tap(440, 555, wait=AFTER_LOADING + 1)  # later: it leaves once its update is answered
    shots["answered"] = s.shot("stage_tap_review_answered")
    s.tap(*STAGE_1, wait=1.5)
    shots["detail"] = s.shot("stage_tap_detail", wait=0.25)
    run_host(exe, server, out, s, args=["--video-ready"])

    # The mouse at its seat, bright over the dimmed map, beside its introduction, unseen at first.
    entering, introduced = shots["entering"], shots["introduced"]
    for shot in (entering, introduced):
        r, g, b = pixel(shot, *MOUSE_SEAT)
        assert r == g == b and r >= 150, "%s: no mouse at its seat: %s" % (os.path.basename(shot), (r, g, b))
    assert dimmed(entering, (150, 200, 120), 40, 568), "mouse_entering.png: the map is not dimmed"
    assert not near(pixel(entering, *MOUSE_POPUP), CREAM, 40), "mouse_entering.png: the introduction shows at once"
    expect_pixel(introduced, *MOUSE_POPUP, CREAM, "the mouse's introduction")
    assert ink_in(introduced, (180, 700, 460, 770)) > 1500, "mouse_introduction.png: no text"
    # One catnip: sent once with the reward, then the review's answer; the server holds 6.
    updates = [json.loads(body[len("json="):]) for body in server.requests("update_user_info.php")]
    assert [(u["matatabi_num"], u["review_request_flag"]) for u in updates] == [(6, 1), (6, 0)], \
        "the updates sent: %r" % [(u["matatabi_num"], u["review_request_flag"]) for u in updates]
    stored = server.record(player["udid"])
    assert (stored["matatabi_num"], stored["review_request_flag"]) == (6, 0), "the server holds %r catnip" % stored
    # The cut-in over the dimmed map, the counter showing the new number; a touch closes it.
    cut_in = shots["cut_in"]
    expect_pixel(cut_in, 40, 568, (143, 208, 106), "the catnip cut-in")
    assert ink_in(cut_in, (100, 540, 540, 600), (143, 208, 106)) > 1500, "mouse_catnip_cut_in.png: no text"
    number = (230, 100, 290, 145)
    assert region_counts(cut_in, *number) != region_counts(introduced, *number), \
        "mouse_catnip_cut_in.png: the catnip counter still shows the old number"
    assert not dimmed(shots["after"], (150, 200, 120)), "mouse_cut_in_closed.png: the cut-in and its dimming stayed"
    # The stage tap shows the waiting review a second later, and nothing else; the next opens the stage.
    assert not near(pixel(shots["waiting"], 320, 700), CREAM, 40), "stage_tap_waiting_popup.png: a popup at once"
    expect_pixel(shots["review"], 320, 700, CREAM, "the review request's frame")
    assert ink_in(shots["review"], (60, 380, 580, 560)) > 1500, "stage_tap_review.png: no request text"
    assert not near(pixel(shots["answered"], 320, 700), CREAM, 40), "stage_tap_review_answered.png: the review stayed"
    expect_pixel(shots["detail"], 320, 420, CREAM, "the stage detail's frame")
    print("ok: the mouse's video earned a catnip; the waiting review went before the stage")


# ---- the claw game and the cat room -----------------------------------------------------------

CLAW_PAY_PAW_PADS, CLAW_PAY_BACK = (440, 395), (215, 868)
CLAW_RIGHT, CLAW_BACK = (75, 1055), (205, 1055)


def open_claw_game(s):
    s.tap(*MENU_BUTTON, wait=1.5)
    s.tap(*MAIN_MENU["claw game"], wait=5)


def run_claw_game(exe, server, out):
    """Out of lives, a stage tap opens the out-of-lives popup. The main menu's claw game: a play
    paid with 30 of 45 paw pads, the claw steered right and back, its catch and the result; play
    again shows 15 paw pads, too few, and its back button leaves with the update sent. Then the
    main menu's cat room and back to the map."""
    player = server.seed_player(dict(PLAYER, niku9_num=45, life_num=0))
    s = Script(out)
    boot_to_map(s)
    s.tap(*STAGE_1)
    shots = {"no_lives": s.shot("out_of_lives", wait=0.25)}
    s.tap(320, 870)  # back to the map
    open_claw_game(s)
    shots["pay"] = s.shot("claw_pay", wait=0.25)
    s.tap(*CLAW_PAY_PAW_PADS, wait=2)
    shots["floor"] = s.shot("claw_floor", wait=0.25)
    s.hold(*CLAW_RIGHT, 1.0, wait=0.5)
    s.hold(*CLAW_BACK, 1.0, slide_off=(CLAW_BACK[0], 900), wait=1.5)
    shots["catch"] = s.shot("claw_catch", wait=6.5)
    shots["result"] = s.shot("claw_result", wait=0.25)
    s.tap(320, 850, wait=3)  # play again: the button of both result popups
    shots["pay_again"] = s.shot("claw_pay_again", wait=0.25)
    s.tap(*CLAW_PAY_BACK, wait=3)
    shots["map"] = s.shot("map_after_claw", wait=0.25)
    s.tap(*MENU_BUTTON, wait=1.5)
    s.tap(*MAIN_MENU["cat room"], wait=4)
    shots["cat_room"] = s.shot("cat_room", wait=0.25)
    s.back(wait=3)
    shots["map_again"] = s.shot("map_after_cat_room")
    run_host(exe, server, out, s)

    expect_pixel(shots["no_lives"], 320, 960, CREAM, "the out-of-lives popup's frame")
    assert ink_in(shots["no_lives"], (100, 200, 540, 480)) > 5000, "out_of_lives.png: no content"
    # The pay popup: the paw-pad button live, the ticket button (no tickets) greyed.
    pay = shots["pay"]
    expect_pixel(pay, 320, 700, CREAM, "the pay popup's frame")
    live, grey = pixel(pay, 345, 395), pixel(pay, 345, 567)
    assert sum(live) > sum(grey) + 60, "claw_pay.png: the paw-pad button %s is not livelier than %s" % (live, grey)
    # The floor: the machine's window onto the room, the cats standing, the claw above them.
    floor = shots["floor"]
    expect_pixel(floor, 600, 960, (207, 227, 238), "the machine's room")
    assert ink_in(floor, (20, 500, 620, 850), (207, 227, 238)) > 60000, "claw_floor.png: no cats on the floor"
    assert pixel(shots["catch"], 160, 300) != pixel(floor, 160, 300) or \
        pixel(shots["catch"], 220, 300) != pixel(floor, 220, 300), "claw_catch.png: the claw did not move"
    result = shots["result"]
    expect_pixel(result, 320, 700, CREAM, "the result popup's frame")
    assert ink_in(result, (60, 250, 580, 650)) > 3000, "claw_result.png: no result"
    assert near(pixel(shots["pay_again"], 345, 395), grey, 3), "claw_pay_again.png: 15 paw pads still pay"
    for name in ("map", "map_again"):
        expect_pixel(shots[name], 70, 915, (108, 194, 74), name + ": the map's shop button")
    room = shots["cat_room"]
    expect_pixel(room, 20, 1075, (144, 160, 176), "the cat room's back button", 20)
    assert ink_in(room, (0, 0, 640, 1000), (239, 224, 200)) > 20000, "cat_room.png: no room"
    sent = server.requests("update_user_info.php")
    stored = server.record(player["udid"])
    assert len(sent) == 1 and stored["niku9_num"] == 15, \
        "leaving sent %d updates; the server holds %r paw pads" % (len(sent), stored["niku9_num"])
    assert "play_data" not in json.loads(sent[0][len("json="):]), "the update carries play_data"
    print("ok: out of lives, claw game (cats now %s), cat room" % stored["vezu_data"])


def run_claw_restart(exe, server, out):
    """A play paid, then left at once with the back key while the server fails the update
    (HTTP 500): the request stays saved, and the next boot on the same data folder sends it, so
    the server holds the payment once."""
    player = server.seed_player(dict(PLAYER, niku9_num=45))
    s = Script(out)
    boot_to_map(s)
    open_claw_game(s)
    s.tap(*CLAW_PAY_PAW_PADS, wait=2)
    s.back(wait=3)
    failed = s.shot("claw_leave_failed")

    def fail_the_update():
        wait_for_request(server, "get_user_info.php")  # the seeded player's boot is over
        server.admin("fault", {"endpoint": "update_user_info.php", "kind": "internal", "count": 1})

    run_host(exe, server, out, s, during=fail_the_update)
    again = Script(out)
    boot_to_map(again)
    restarted = again.shot("claw_restart_map")
    run_host(exe, server, out, again, fresh=False)

    # The failure's notice over the dimmed claw game, its OK button to try again.
    expect_pixel(failed, 320, 700, CREAM, "the failure notice's frame")
    expect_pixel(failed, 250, 600, (108, 194, 74), "the notice's OK button", 10)
    assert ink_in(failed, (100, 440, 540, 520)) > 2000, "claw_leave_failed.png: no notice text"
    statuses = [r["status"] for r in server.admin("journal")["requests"] if r["endpoint"] == "update_user_info.php"]
    assert statuses == [500, 200], "update_user_info answers: %s" % statuses
    bodies = server.requests("update_user_info.php")
    assert bodies[0] == bodies[1], "the restart sent another body than the one saved"
    stored = server.record(player["udid"])
    assert stored["niku9_num"] == 15, "the server holds %r paw pads, not 15" % stored["niku9_num"]
    expect_pixel(restarted, 70, 915, (108, 194, 74), "the map after the restart")
    print("ok: the failed update sent once after the restart")


# ---- the map's own requests and openers: the transfer code, the review answers, the inbox, the
# ask-friends popup and the code screen -------------------------------------------------------

def client_udid(out):
    with open(os.path.join(out, "data", "nekopuzzle", "UserDefault.xml"), "rb") as f:
        return plistlib.load(f).get("udid", "")


def open_code_entry(s):
    """Main menu, settings, data transfer, enter a code; the code box being edited."""
    s.tap(*MENU_BUTTON, wait=1.5)
    s.tap(*MAIN_MENU["settings"])
    s.tap(320, 680, wait=2.5)  # data transfer
    s.tap(320, 698, wait=2.5)  # enter a code
    s.tap(320, 540, wait=0.25)


# The code entry's buttons and the close button of a notice over it.
CODE_OK, CODE_CANCEL, NOTICE_CLOSE = (215, 678), (425, 678), (608, 356)


def run_transfer(exe, server, out):
    """An unknown code gets the transfer-failed notice, which closes and leaves this phone's
    player. The code entry then sends the typed code trimmed and byte for byte (& + % = " and a
    blank inside); the server moves the old phone's account here, the transfer-succeeded notice
    shows and the back key leaves it up, and 3 s later the game is back at the title, playing
    the old phone's player."""
    code = 'AB& +%="CD'
    old_phone = server.admin("seed_user", {"record": dict(PLAYER, device_transfer_code=code, niku9_num=77)})
    new_phone = server.seed_player(PLAYER)
    s = Script(out)
    boot_to_map(s)
    shots = {}
    open_code_entry(s)
    s.type("NOSUCHCODE")
    s.tap(*CODE_OK, wait=AFTER_LOADING)
    shots["failed"] = s.shot("transfer_failed", wait=0.25)
    s.tap(*NOTICE_CLOSE, wait=1.5)
    shots["after_failure"] = s.shot("transfer_failed_closed", wait=0.25)
    s.tap(*CODE_CANCEL, wait=2)
    open_code_entry(s)
    s.type(" \t" + code + "  ")
    shots["typed"] = s.shot("transfer_code_typed", wait=0.25)
    s.tap(*CODE_OK, wait=AFTER_LOADING)
    shots["succeeded"] = s.shot("transfer_succeeded", wait=0.25)
    s.back(wait=1.5)
    shots["back_key"] = s.shot("transfer_succeeded_back_key", wait=8)
    shots["title"] = s.shot("transfer_back_at_title")
    run_host(exe, server, out, s)

    sent = server.requests("send_device_transfer_code.php")
    assert len(sent) == 2 and all(body.startswith("json=") for body in sent), "transfer bodies: %r" % sent
    assert [list(json.loads(body[5:]).items()) for body in sent] == \
        [[("udid", new_phone["udid"]), ("device_transfer_code", c)] for c in ("NOSUCHCODE", code)], \
        "the transfer bodies: %r" % sent
    # The failure's notice over the entry, then the entry with its code again.
    expect_pixel(shots["failed"], 320, 700, CREAM, "the transfer-failed notice")
    assert ink_in(shots["failed"], (100, 420, 540, 640)) > 1500, "transfer_failed.png: no notice text"
    assert ink_in(shots["failed"], (100, 640, 540, 740)) < 200, "transfer_failed.png: the entry's buttons show through"
    assert ink_in(shots["after_failure"], (95, 510, 545, 570), (255, 255, 255)) > 800, \
        "transfer_failed_closed.png: the entry and its code are gone"
    assert ink_in(shots["typed"], (95, 510, 545, 570), (255, 255, 255)) > 800, "transfer_code_typed.png: no code"
    # The succeeded notice, which the back key leaves up; then the title, its boot done.
    for name in ("succeeded", "back_key"):
        expect_pixel(shots[name], 320, 700, CREAM, name + ": the transfer-succeeded notice")
        assert ink_in(shots[name], (100, 420, 540, 640)) > 1500, name + ": no notice text"
    assert dimmed(shots["back_key"], (108, 194, 74), 70, 915), "transfer_succeeded_back_key.png: the map is not dimmed"
    expect_pixel(shots["title"], 320, 200, (143, 208, 240), "the title")
    moved = client_udid(out)
    assert moved not in ("", new_phone["udid"], old_phone["udid"]), "the client's udid is %r" % moved
    assert server.record(moved)["niku9_num"] == 77, "the client plays another player than the old phone's"
    print("ok: a wrong code refused; the transfer code arrived intact and moved the account")


def run_review_answers(exe, server, out):
    """The review request's "write one" sends "review_idx" 1 and "review_request_flag" 0."""
    player = server.seed_player(dict(PLAYER, review_request_flag=1))
    s = Script(out)
    boot_to_map(s)
    review = s.shot("review_at_entry", wait=0.25)
    s.tap(200, 555, wait=3)  # write one
    after = s.shot("review_answered")
    run_host(exe, server, out, s)

    expect_pixel(review, 320, 700, CREAM, "the review request's frame")
    expect_pixel(after, 70, 915, (108, 194, 74), "the map after the answer")
    stored = server.record(player["udid"])
    assert (stored["review_idx"], stored["review_request_flag"]) == (1, 0), \
        "the server holds review_idx %r, review_request_flag %r" % (stored["review_idx"], stored["review_request_flag"])
    print("ok: the review answer reached the server")


CODE_SCREEN = {"friend code": (320, 408), "serial code": (320, 821), "send": (320, 906), "back": (320, 1010)}


def run_friends(exe, server, out):
    """Two accounts. The inbox (main menu) and the ask-friends popup (life counter) opened logged
    out: their frames, no rows. The code screen (main menu): the other account's invitation code
    typed between blanks arrives trimmed; the reward list shows, and closing it sends the merged
    catnip, stored once; a second try gets the failure popup. A serial code holding & + % = "
    arrives byte for byte."""
    friend = server.admin("seed_user", {"record": dict(PLAYER, invitation_code="NEKOA001", facebook_id="1001")})
    serial = 'SER& +%="1'
    server.admin("seed_serial_code", {"code": serial, "present": [{"name": "ticket", "num": 1}]})
    player = server.seed_player(dict(PLAYER, life_num=4))
    s = Script(out)
    boot_to_map(s)
    shots = {}
    s.tap(*MENU_BUTTON, wait=1.5)
    s.tap(*MAIN_MENU["inbox"])
    shots["inbox"] = s.shot("inbox_logged_out", wait=0.25)
    s.tap(*BIG_POPUP_CLOSE)
    s.tap(510, 145)  # the life counter, one life short
    shots["ask"] = s.shot("ask_for_life_logged_out", wait=0.25)
    s.tap(608, 102)
    s.tap(*MENU_BUTTON, wait=1.5)
    s.tap(*MAIN_MENU["codes"], wait=3)
    shots["codes"] = s.shot("code_screen", wait=0.25)
    s.tap(*CODE_SCREEN["friend code"], wait=0.25)
    s.type(" \tNEKOA001 \n")
    s.tap(*CODE_SCREEN["send"], wait=4)
    shots["rewards"] = s.shot("reward_list", wait=0.25)
    s.tap(608, 356, wait=3)  # close the list: the merged counts go to the server
    s.tap(*CODE_SCREEN["send"], wait=4)  # the same code again
    shots["refused"] = s.shot("code_refused", wait=0.25)
    s.tap(608, 356, wait=2)
    s.tap(*CODE_SCREEN["back"], wait=3)
    s.tap(*MENU_BUTTON, wait=1.5)
    s.tap(*MAIN_MENU["codes"], wait=3)
    s.tap(*CODE_SCREEN["serial code"], wait=0.25)
    s.type(serial)
    s.tap(*CODE_SCREEN["send"], wait=4)
    shots["serial"] = s.shot("serial_rewards")
    run_host(exe, server, out, s)

    for name in ("inbox", "ask"):
        expect_pixel(shots[name], 320, 600, CREAM, name + ": its frame")
        assert ink_in(shots[name], (60, 300, 580, 780)) < 500, name + ": rows without a log-in"
    expect_pixel(shots["codes"], 320, 410, (255, 255, 255), "the friend-code box", 8)
    expect_pixel(shots["rewards"], 320, 700, CREAM, "the reward list")
    codes = server.requests("send_friend_code.php")
    assert codes[0] == 'json={"udid":"%s","friend_invitation_code":"NEKOA001"}' % player["udid"], codes[0]
    stored = server.record(player["udid"])
    assert stored["matatabi_num"] == 5, "the server holds %r catnip, not 5" % stored["matatabi_num"]
    assert len(codes) == 2, "friend-code requests: %r" % codes
    expect_pixel(shots["refused"], 320, 700, CREAM, "the failure popup")
    serials = server.requests("send_serial_code.php")
    assert len(serials) == 1 and json.loads(serials[0][5:]) == {"udid": player["udid"], "serial_code": serial}, serials
    assert friend["udid"] not in "".join(r["body"] for r in server.admin("journal")["requests"])
    print("ok: inbox, ask friends, codes")


RUNS = {"menus": run_menus, "help_1024": run_help_1024, "settings": run_settings, "stage_detail": run_stage_detail,
        "entry_popups": run_entry_popups, "claw_game": run_claw_game, "claw_restart": run_claw_restart,
        "mouse": run_mouse, "transfer": run_transfer, "review_answers": run_review_answers, "friends": run_friends}


if __name__ == "__main__":
    run_named(RUNS, sys.argv)
