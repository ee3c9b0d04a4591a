"""What the map's host runs share: a local game server of their own, players seeded through its
admin hooks, a script of timed input, the headless host's run, and the shots' pixel checks."""
import json
import os
import shutil
import subprocess
import sys
import time
import urllib.request

from png_rows import colour_counts, pixel, png_rows


class LocalServer:
    """A local game server on a free loopback port, in memory, for one run of tests alone: its
    journal, faults and seeded players are nobody else's."""

    def __init__(self, exe, folder):
        os.makedirs(folder, exist_ok=True)
        port_file = os.path.join(folder, "port")
        if os.path.exists(port_file):
            os.remove(port_file)
        self.process = subprocess.Popen([exe, "--port-file", port_file], stdout=subprocess.DEVNULL)
        deadline = time.time() + 20
        while not os.path.exists(port_file):
            if self.process.poll() is not None or time.time() > deadline:
                raise SystemExit("the local game server did not start")
            time.sleep(0.02)
        self.base = "http://127.0.0.1:%s" % open(port_file).read().strip()
        self.url = self.base + "/vezu"

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=20)

    def admin(self, hook, body=None):
        request = urllib.request.Request("%s/admin/%s" % (self.base, hook), json.dumps(body or {}).encode(),
                                         {"Content-Type": "application/json"})
        text = urllib.request.urlopen(request, timeout=20).read()
        return json.loads(text) if text else None

    def seed_player(self, record):
        """A player with these record members, whom the next boot of a fresh client becomes: the
        server answers that boot's "create_new_user" with the seeded udid."""
        seeded = self.admin("seed_user", {"record": record})
        self.admin("fault", {"endpoint": "create_new_user.php", "status": 200,
                             "body": json.dumps([{"udid": seeded["udid"]}])})
        return seeded

    def record(self, udid):
        got = self.admin("get_user", {"udid": udid})
        return got[0] if isinstance(got, list) else got

    def requests(self, endpoint):
        """The bodies of the game requests to that endpoint ("get_information.php"), oldest first."""
        return [r["body"] for r in self.admin("journal")["requests"] if r["endpoint"] == endpoint]


class Script:
    """Timed input for neko_headless --script, written as a player's steps: each step acts at the
    current frame and then waits its seconds of game time, so a step's timing follows the one
    before. The frames are of `dt` seconds."""

    def __init__(self, out, dt=0.05):
        self.out = out
        self.dt = dt
        self.now = 0
        self.lines = []
        self.last = 0

    def frames(self, seconds):
        return max(1, int(round(seconds / self.dt)))

    def add(self, text, wait=0.0):
        self.lines.append("%d %s" % (self.now, text))
        self.last = max(self.last, self.now + 2)
        self.now += self.frames(wait) if wait else 0

    def wait(self, seconds):
        self.now += self.frames(seconds)

    def at(self, seconds):
        self.now = self.frames(seconds)

    def tap(self, x, y, wait=2.0):
        self.add("tap %g %g" % (x, y), wait)

    def hold(self, x, y, seconds, slide_off=None, wait=0.0):
        """A touch held still for that long; lifted in place, or after a move to slide_off."""
        self.add("down 1 %g %g" % (x, y), seconds)
        if slide_off:
            self.add("move 1 %g %g" % slide_off)
            x, y = slide_off
        self.add("up 1 %g %g" % (x, y), self.dt + wait)

    def back(self, wait=2.0):
        self.add("back", wait)

    def type(self, text, wait=0.0):
        escaped = text.replace("\\", "\\\\").replace(" ", "\\s").replace("\t", "\\t").replace("\n", "\\n")
        self.add("type " + escaped, wait)

    def press_return(self, wait=0.0):
        self.add("return", wait)

    def shot(self, name, wait=0.0):
        path = os.path.join(self.out, name + ".png")
        self.add("shot " + path, wait)
        return path

    def write(self, path):
        with open(path, "w") as f:
            f.write("\n".join(self.lines) + "\n")


def run_host(exe, server, out, script, fresh=True, during=None, args=()):
    """Runs the game in the headless host against the server, on a fresh data folder unless told
    to go on with the last run's (a restart); `during` is called while it runs, `args` are more
    of the host's options (--stage N). Its output."""
    data = os.path.join(out, "data")
    if fresh:
        shutil.rmtree(data, ignore_errors=True)
    path = os.path.join(out, "run.script")
    script.write(path)
    env = dict(os.environ, NEKO_DEVSERVER_URL=server.url, XDG_DATA_HOME=data)
    env.pop("NEKO_SERVER_URL", None)
    env.pop("DISPLAY", None)
    log_path = os.path.join(out, "run.log")
    with open(log_path, "a") as log:
        start = log.tell()
        command = [exe, "--dt", str(script.dt), "--frames", str(script.last), "--script", path, *args]
        run = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT)
        try:
            if during:
                during()
        finally:
            status = run.wait()
    with open(log_path) as log:
        log.seek(start)
        text = log.read()
    if status != 0:
        sys.stdout.write(text[-4000:])
        raise SystemExit("the headless host exited %d" % status)
    return text


def wait_for_request(server, endpoint, seconds=60):
    """Until the server has answered a game request to that endpoint."""
    deadline = time.time() + seconds
    while not server.requests(endpoint):
        if time.time() > deadline:
            raise SystemExit("no %s request within %d s" % (endpoint, seconds))
        time.sleep(0.05)


# The title's buttons take touches once its boot requests are answered: at steps of 1/20 s some
# 5 s of game time after the start on an idle machine (a wait in wall time, so longer in game
# time at longer steps), and the start is pressed well after that. A player whose lessons are
# done gets no spotlight: the map takes touches soon after.
START_BUTTON = (160, 997)


def boot_to_map(script):
    script.at(7.0)
    script.tap(*START_BUTTON, wait=3.0)


def near(p, q, tolerance=3):
    return all(abs(a - b) <= tolerance for a, b in zip(p, q))


def expect_pixel(shot, x, y, rgb, what, tolerance=3):
    got = pixel(shot, x, y)
    assert near(got, rgb, tolerance), "%s: %s at (%d, %d) is %s, not %s" % (os.path.basename(shot), what, x, y, got, rgb)


def expect_colour(shot, rgb_hex, at_least, what):
    """At least that many pixels of one colour: a picture of the screen is there."""
    n = colour_counts(shot).get(bytes.fromhex(rgb_hex), 0)
    assert n >= at_least, "%s: too little of %s (#%s): %d pixels" % (os.path.basename(shot), what, rgb_hex, n)


def region_counts(shot, x0, y0, x1, y1):
    """RGB bytes -> pixels of that colour in the box [x0, x1) x [y0, y1), y from the top."""
    bpp, rows = png_rows(shot, y1 - 1)
    counts = {}
    for line in rows[y0:y1]:
        for x in range(x0, x1):
            key = bytes(line[x * bpp:x * bpp + 3])
            counts[key] = counts.get(key, 0) + 1
    return counts


def run_named(runs, argv):
    """The runs' script: `SCRIPT RUN NEKO_HEADLESS NEKO_DEVSERVER OUTDIR` runs the run of that name
    against a local server of its own, in OUTDIR emptied of the last run's pictures and log."""
    script = os.path.basename(argv[0])
    if len(argv) != 5 or argv[1] not in runs:
        sys.exit("usage: %s {%s} NEKO_HEADLESS NEKO_DEVSERVER OUTDIR" % (script, ",".join(runs)))
    name, exe, devserver, out = argv[1:]
    os.makedirs(out, exist_ok=True)
    for old in os.listdir(out):
        if old.endswith(".png") or old == "run.log":
            os.remove(os.path.join(out, old))
    server = LocalServer(devserver, os.path.join(out, "server"))
    try:
        runs[name](exe, server, out)
    finally:
        server.stop()
