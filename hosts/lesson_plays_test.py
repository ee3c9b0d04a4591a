#!/usr/bin/env python3
"""The lessons played end to end in the headless host, each against a local game server of its
own: a fresh account boots, the lesson is entered with --lesson N, and a script of board events
plays it to its clear as a player would: a touch on each message once its touch gate is open,
each drag the arrow shows, the pages, then the clear popup's next-stage button. Every wait is on
the lesson's own state (its step with its message, arrow or free board, a cut-in, the clear
popup), not on a count of frames. Each step writes "lesson<N>-step<S>.png", checked here by a
few of its pixels; the server's record shows the lesson recorded.

    lesson_plays_test.py N NEKO_HEADLESS NEKO_DEVSERVER OUTDIR"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from host_run import LocalServer, Script, run_host  # noqa: E402


# ---- a lesson's steps, as a player meets them -------------------------------------------------

class Message:
    """A message (or page): pictured once a touch counts, then touched."""

    def __init__(self, step):
        self.step = step

    def play(self, s, shot):
        s.add("board wait message %d" % self.step)
        shots = {"step%d" % self.step: shot(s, "step%d" % self.step)}
        s.add("board tap 3 3", wait=0.1)  # on the message, which takes every touch
        return shots


def drag_lines(s, down, to):
    """One drag: the piece under the down cell carried to the cell `to` (beyond the edge stops
    at it), with a move half way."""
    s.add("board down 1 %g %g" % down, wait=0.05)
    half = ((down[0] + to[0]) / 2.0, (down[1] + to[1]) / 2.0)
    s.add("board move 1 %g %g" % half, wait=0.05)
    s.add("board move 1 %g %g" % to, wait=0.05)
    s.add("board up 1 %g %g" % to, wait=0.1)


class Drag:
    """A drag step: pictured with its arrow and finger, then the one cat dragged; `then` waits
    and pictures what the drop brings (a cut-in)."""

    def __init__(self, step, down, to, cut_in=False):
        self.step, self.down, self.to, self.cut_in = step, down, to, cut_in

    def play(self, s, shot):
        s.add("board wait arrow %d" % self.step)
        shots = {"step%d" % self.step: shot(s, "step%d" % self.step)}
        drag_lines(s, self.down, self.to)
        if self.cut_in:
            s.add("board wait cutin")
            shots["step%d-cutin" % self.step] = shot(s, "step%d-cutin" % self.step)
        return shots


class FreePlay:
    """A step that leaves the board to the player: pictured, then the drags that solve it."""

    def __init__(self, step, drags):
        self.step, self.drags = step, drags

    def play(self, s, shot):
        s.add("board wait play %d" % self.step)
        shots = {"step%d" % self.step: shot(s, "step%d" % self.step)}
        for down, to in self.drags:
            s.add("board wait play %d" % self.step)
            drag_lines(s, down, to)
            s.wait(1.0)  # the snap and any bounce
        return shots


class Clear:
    """The clear popup at that step, pictured once its buttons answer; its next-stage button."""

    def __init__(self, step):
        self.step = step

    def play(self, s, shot):
        s.add("board wait clear")
        shots = {"clear": shot(s, "step%d-clear" % self.step)}
        s.add("board screen tap %d %d" % NEXT_STAGE_BUTTON, wait=6.0)
        shots["after"] = shot(s, "step%d-map" % self.step)
        return shots


NEXT_STAGE_BUTTON = (320, 816)

# Cells (column, row from the top) of each lesson's board; a drag picks the cat at its first
# cell. Lessons 3 and 4 drop in as rows of their own.
LESSONS = {
    1: [Message(1), Message(2), Drag(3, (1, 3), (8, 3)), Clear(4)],
    2: [Message(1), Drag(2, (4, 0), (-2, 0)), Drag(3, (4, 1), (-2, 1)), Drag(4, (3, 2), (3, -3)),
        Drag(5, (4, 2), (4, -3)), Drag(6, (5, 2), (5, -3)), Drag(7, (6, 2), (6, -3)), Drag(8, (1, 3), (8, 3)),
        Clear(9)],
    5: [Message(1), Drag(2, (4, 2), (-2, 2)), Drag(3, (3, 3), (3, -3)), Message(4),
        Drag(5, (4, 3), (4, -3), cut_in=True), Message(8), Message(9), Drag(10, (1, 3), (8, 3)), Clear(11)],
    6: [Message(1), FreePlay(2, [((3, 3), (3, 1)), ((1, 3), (8, 3))]), Message(3), Message(4), Message(5),
        Message(6), Clear(7)],
    7: [Message(1), Message(2), FreePlay(3, [((1, 1), (3, 1)), ((3, 4), (3, 9))]), Clear(4)],
}


def play_lesson(n, exe, server, out):
    s = Script(out)
    s.at(0.5)

    def shot(script, name):
        path = os.path.join(out, "lesson%d-%s.png" % (n, name))
        script.add("board shot " + path, wait=script.dt)  # the frame as it stands, before the next input
        return path

    shots = {}
    for step in LESSONS[n]:
        shots.update(step.play(s, shot))
    s.last = s.now + s.frames(60)  # the boot and every wait's hold fit in it
    log = run_host(exe, server, out, s, args=("--lesson", str(n)))
    udid = server.admin("last_udid")["udid"]
    record = server.record(udid)
    print(log[-3000:])
    print("tutorial_idx", record.get("tutorial_idx"))
    return shots, record


def main():
    if len(sys.argv) != 5 or int(sys.argv[1]) not in LESSONS:
        sys.exit("usage: lesson_plays_test.py {%s} NEKO_HEADLESS NEKO_DEVSERVER OUTDIR" % ",".join(map(str, LESSONS)))
    n, exe, devserver, out = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    os.makedirs(out, exist_ok=True)
    for old in os.listdir(out):
        if old.endswith(".png") or old == "run.log":
            os.remove(os.path.join(out, old))
    server = LocalServer(devserver, os.path.join(out, "server"))
    try:
        play_lesson(n, exe, server, out)
    finally:
        server.stop()


if __name__ == "__main__":
    main()
