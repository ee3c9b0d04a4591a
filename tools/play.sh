#!/usr/bin/env bash
# Sets up, builds and runs the game. The headless host always runs and writes a screenshot;
# the desktop host opens a window when a display is there (or with --window, under a
# private virtual display when there is none).
#   bash tools/play.sh [--window | --no-window] [headless host options]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

window=auto
args=()
for a in "$@"; do
  case $a in
    --window) window=yes ;;
    --no-window) window=no ;;
    *) args+=("$a") ;;
  esac
done
if [ "$window" = auto ]; then
  if [ -n "${DISPLAY:-}" ]; then window=yes; else window=no; fi
fi

bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNEKO_BUILD_DESKTOP=ON
targets=(neko_headless)
[ "$window" = yes ] && targets+=(neko_desktop)
cmake --build build -j "$(nproc)" --target "${targets[@]}"

# The local game server on loopback for the game; it stops by itself when this script ends.
NEKO_DEVSERVER_URL=$(bash tools/devserver.sh start --until-exit-of $$)
export NEKO_DEVSERVER_URL
echo "play: local game server at $NEKO_DEVSERVER_URL"

export LIBGL_ALWAYS_SOFTWARE=1
mkdir -p build/play
shot=build/play/headless.png
# Splash, then the title once the account exists on the local server.
build/hosts/headless/neko_headless --frames 600 --shot "599:$shot" "${args[@]}"
echo "play: headless screenshot in $shot"

[ "$window" = yes ] || exit 0
if [ -n "${DISPLAY:-}" ]; then
  build/hosts/desktop/neko_desktop
else
  # No display: show that the window opens, under Xvfb, and keep a screenshot of it.
  fifo=$(mktemp -u /tmp/neko-play-xvfb.XXXXXX)
  mkfifo "$fifo"
  Xvfb -displayfd 7 -screen 0 1280x1440x24 -nolisten tcp 7>"$fifo" >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  n=
  read -r -t 20 n <"$fifo" || true
  rm -f "$fifo"
  [ -n "$n" ] || { echo "play: Xvfb did not start" >&2; exit 1; }
  DISPLAY=:$n build/hosts/desktop/neko_desktop --frames 300 --shot 299:build/play/desktop.png
  echo "play: desktop window ran under Xvfb :$n; screenshot in build/play/desktop.png"
fi
