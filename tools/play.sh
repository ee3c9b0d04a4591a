#!/usr/bin/env bash
# Sets up, builds and runs the game against the local game server, which keeps its players in
# the game's data folder, so every run goes on with the same player. The headless host always
# runs and writes a screenshot; the desktop host opens a window when a display is there (or
# with --window, under a private virtual display when there is none).
#   bash tools/play.sh [play options] [headless host options] [-- desktop host options]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

usage() {
  cat <<'TEXT'
usage: bash tools/play.sh [play options] [headless host options] [-- desktop host options]

Play options:
  --window      open the desktop window even without a display (under a private Xvfb,
                screenshot in build/play/desktop.png)
  --no-window   run the headless host only
  --reset       start over: delete the saved game (the client's files and the local
                server's players) before this run
  --help        this text
--size WxH goes to both hosts; the other options before "--" go to the headless host, the
ones after it to the desktop window (for example -- --frames 600 to close it by itself).

Saved data: DATA below is $XDG_DATA_HOME/nekopuzzle, or ~/.local/share/nekopuzzle without
XDG_DATA_HOME. The client keeps its files there, the local server its database in
DATA/devserver.sqlite.
TEXT
  local host exe
  for host in headless desktop; do
    exe=${built:-build}/hosts/$host/neko_$host
    echo
    if [ -x "$exe" ]; then
      "$exe" --help 2>&1 || true
    else
      echo "neko_$host: not built yet, so its options can't be listed here (the first run"
      echo "builds it; README.md lists them under Hosts)"
    fi
  done
}

# The last value of an option in a list of arguments, or the default.
last_value() {  # option default args...
  local opt=$1 value=$2 prev=
  shift 2
  for a in "$@"; do
    [ "$prev" = "$opt" ] && value=$a
    prev=$a
  done
  echo "$value"
}

# NEKO_PLAY_BUILT=DIR runs the hosts already built in DIR, with no set-up or build (tests).
built=${NEKO_PLAY_BUILT:-}
window=auto
reset=no
headless_args=()
desktop_args=()
size_args=()
for_desktop=no
prev=
for a in "$@"; do
  if [ "$for_desktop" = yes ]; then
    desktop_args+=("$a")
  elif [ "$prev" = --size ]; then
    size_args+=(--size "$a")
  else
    case $a in
      --window) window=yes ;;
      --no-window) window=no ;;
      --reset) reset=yes ;;
      --help|-h) usage; exit 0 ;;
      --) for_desktop=yes ;;
      --size) ;;
      *) headless_args+=("$a") ;;
    esac
  fi
  prev=$a
done
if [ "$for_desktop" = no ] && [ "$prev" = --size ]; then
  echo "play: --size needs a value (WxH)" >&2
  exit 2
fi
has_display() { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }
if [ "$window" = auto ]; then
  if has_display; then window=yes; else window=no; fi
  auto_window=yes
else
  auto_window=no
fi

# The game's data folder, as the engine picks it.
if [ "${XDG_DATA_HOME:-}" != "" ] && [ "${XDG_DATA_HOME:0:1}" = / ]; then
  data=$XDG_DATA_HOME/nekopuzzle
elif [ "${HOME:-}" != "" ] && [ "${HOME:0:1}" = / ]; then
  data=$HOME/.local/share/nekopuzzle
else
  data=/tmp/nekopuzzle-$(id -u)
fi
db=$data/devserver.sqlite

if [ -z "$built" ]; then
  bash tools/setup.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNEKO_BUILD_DESKTOP=ON
  targets=(neko_headless)
  [ "$window" = yes ] && targets+=(neko_desktop)
  cmake --build build -j "$(nproc)" --target "${targets[@]}"
  built=build
fi
headless=$built/hosts/headless/neko_headless
desktop=$built/hosts/desktop/neko_desktop

if [ "$reset" = yes ]; then
  rm -rf "$data"
  echo "play: saved game deleted ($data); this run starts a new player"
fi
mkdir -p -m 700 "$data"

# The local game server on loopback, with its own run folder so that the tests' server is
# another one. It stops when this script ends (and by itself, should the script be killed).
export NEKO_DEVSERVER_RUN_DIR=${NEKO_DEVSERVER_RUN_DIR:-build-devserver-run/play}
stop_server() { bash tools/devserver.sh stop || true; }
trap stop_server EXIT
NEKO_DEVSERVER_URL=$(umask 077; NEKO_DEVSERVER_DB=$db bash tools/devserver.sh start --until-exit-of $$)
export NEKO_DEVSERVER_URL
echo "play: local game server at $NEKO_DEVSERVER_URL, players kept in $db"

export LIBGL_ALWAYS_SOFTWARE=1
out=$built/play
mkdir -p "$out"

# Splash, then the title once the account exists on the local server. --until-title ends the
# run at the title, whose frame is not known before, so it takes no screenshot of its own.
shot=
own=()
if [[ " ${headless_args[*]} " != *" --until-title "* ]]; then
  frames=$(last_value --frames 600 "${headless_args[@]}")
  if [ "$frames" -gt 0 ] 2>/dev/null; then
    shot=$out/headless.png
    rm -f "$shot"
    own=(--frames "$frames" --shot "$((frames - 1)):$shot")
  fi
fi
status=0
"$headless" "${own[@]}" "${size_args[@]}" "${headless_args[@]}" || status=$?
if [ -n "$shot" ] && [ -s "$shot" ]; then echo "play: headless screenshot in $shot"; fi
if [ "$status" -ne 0 ]; then
  echo "play: the headless host failed (exit $status)" >&2
  exit "$status"
fi

if [ "$window" = no ]; then
  if [ "$auto_window" = yes ]; then
    echo "play: no display, so the window was skipped (--window opens it under a virtual display)"
  fi
  exit 0
fi

xvfb_window() {
  # No usable display: show that the window opens, under Xvfb, and keep a screenshot of it.
  local fifo n=
  fifo=$(mktemp -u /tmp/neko-play-xvfb.XXXXXX)
  mkfifo "$fifo"
  Xvfb -displayfd 7 -screen 0 1280x1440x24 -nolisten tcp 7>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null || true; stop_server' EXIT
  read -r -t 20 n <"$fifo" || true
  rm -f "$fifo"
  [ -n "$n" ] || { echo "play: Xvfb did not start" >&2; exit 1; }
  local frames wshot=$out/desktop.png
  frames=$(last_value --frames 300 "${desktop_args[@]}")
  rm -f "$wshot"
  local status=0
  DISPLAY=:$n "$desktop" --frames "$frames" --shot "$((frames - 1)):$wshot" "${size_args[@]}" \
    "${desktop_args[@]}" || status=$?
  if [ -s "$wshot" ]; then echo "play: the window ran under Xvfb :$n; screenshot in $wshot"; fi
  if [ "$status" -ne 0 ]; then
    echo "play: the desktop host failed (exit $status)" >&2
    exit "$status"
  fi
}

if has_display; then
  status=0
  "$desktop" "${size_args[@]}" "${desktop_args[@]}" || status=$?
  if [ "$status" -eq 3 ]; then  # the host found no display it could open
    if [ "$auto_window" = yes ]; then
      echo "play: the display cannot be opened, so the window was skipped"
      exit 0
    fi
    xvfb_window
  elif [ "$status" -ne 0 ]; then
    echo "play: the desktop host failed (exit $status)" >&2
    exit "$status"
  fi
else
  xvfb_window
fi
