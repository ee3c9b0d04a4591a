#!/usr/bin/env bash
# How the hosts and the play script end, registered with ctest.
#   run_test.sh no-display DESKTOP_EXE      no display, or one that is not there: exit 3, "no display"
#   run_test.sh until-title HEADLESS_EXE OUTDIR
#                                           --until-title alone ends at the title; a shot past it
#                                           is refused with a message (needs $NEKO_DEVSERVER_URL,
#                                           exit 77 = skipped)
#   run_test.sh play BUILD_DIR DEVSERVER_EXE OUTDIR
#                                           two runs of tools/play.sh on one data folder play one
#                                           player; --reset starts a new one
set -uo pipefail
mode=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fail() { echo "FAILED: $*"; exit 1; }

# Runs a command with a time limit; its output in $out_text, its status in $rc.
run() {  # seconds command...
  local limit=$1
  shift
  out_text=$(timeout "$limit" "$@" 2>&1)
  rc=$?
  printf '%s\n' "$out_text"
}

case $mode in
  no-display)
    exe=$2
    # SDL's libraries leak at exit, as in the desktop smoke run.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    run 20 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$exe" --frames 5
    [ "$rc" -eq 3 ] || fail "without a display the desktop host exited $rc, not 3"
    [[ $out_text == *"no display"* ]] || fail "no 'no display' message"
    # A display number that no server listens on.
    run 20 env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:54321 "$exe" --frames 5
    [ "$rc" -eq 3 ] || fail "with a display that is not there the desktop host exited $rc, not 3"
    [[ $out_text == *"no display"* ]] || fail "no 'no display' message for a display that is not there"
    ;;
  until-title)
    exe=$2 outdir=$3
    if [ -z "${NEKO_DEVSERVER_URL:-}" ]; then echo "no local game server: skipped"; exit 77; fi
    mkdir -p "$outdir"
    export XDG_DATA_HOME=$outdir/data
    rm -rf "$XDG_DATA_HOME"
    run 120 env -u DISPLAY "$exe" --until-title
    [ "$rc" -eq 0 ] || fail "--until-title alone exited $rc"
    [[ $out_text == *"title ready after"* ]] || fail "no title line"
    rm -f "$outdir/late.png"
    run 120 env -u DISPLAY "$exe" --until-title --shot "3000:$outdir/late.png"
    [ "$rc" -eq 1 ] || fail "a shot past the title: exit $rc, not 1"
    [[ $out_text == *"shot of frame 3000"*"not taken"* ]] || fail "the shot past the title was dropped silently"
    [ ! -e "$outdir/late.png" ] || fail "a shot past the title was written"
    ;;
  play)
    build=$2 devserver=$3 outdir=$4
    src=$(cd "$here/.." && pwd)
    rm -rf "$outdir"
    mkdir -p "$outdir"
    export XDG_DATA_HOME=$outdir/data NEKO_PLAY_BUILT=$build NEKO_DEVSERVER_BIN=$devserver
    export NEKO_DEVSERVER_RUN_DIR=$outdir/run
    unset DISPLAY WAYLAND_DISPLAY NEKO_DEVSERVER_URL NEKO_SERVER_URL
    settings=$XDG_DATA_HOME/nekopuzzle/UserDefault.xml
    udid() { python3 -c '
import plistlib, sys
print(plistlib.load(open(sys.argv[1], "rb")).get("udid", ""))' "$settings"; }

    run 30 bash "$src/tools/play.sh" --help
    [ "$rc" -eq 0 ] || fail "--help exited $rc"
    for opt in --reset --no-window --until-title --script; do
      [[ $out_text == *"$opt"* ]] || fail "--help does not show $opt"
    done

    run 180 bash "$src/tools/play.sh" --no-window --until-title
    [ "$rc" -eq 0 ] || fail "the first run exited $rc"
    [[ $out_text != *"screenshot in"* ]] || fail "a screenshot was announced that was not taken"
    first=$(udid)
    [ -n "$first" ] || fail "the first run saved no udid"
    [ -s "$XDG_DATA_HOME/nekopuzzle/devserver.sqlite" ] || fail "no server database in the data folder"

    run 180 bash "$src/tools/play.sh" --no-window --until-title
    [ "$rc" -eq 0 ] || fail "the second run exited $rc"
    [ "$(udid)" = "$first" ] || fail "the second run has another player ($(udid), not $first)"

    run 180 bash "$src/tools/play.sh" --no-window --until-title --reset
    [ "$rc" -eq 0 ] || fail "the run with --reset exited $rc"
    third=$(udid)
    [ -n "$third" ] && [ "$third" != "$first" ] || fail "--reset kept the old player"
    ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac
echo "ok: $mode"
