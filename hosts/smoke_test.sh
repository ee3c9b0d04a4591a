#!/usr/bin/env bash
# Smoke run of a host binary, registered with ctest.
#   smoke_test.sh headless EXE OUT.png   offscreen, with no display at all
#   smoke_test.sh desktop  EXE OUT.png   needs $NEKO_TEST_DISPLAY or $DISPLAY (exit 77 = skipped)
set -uo pipefail
mode=$1 exe=$2 out=$3
rm -f "$out"
case $mode in
  headless)
    env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --frames 5 --shot "4:$out" || exit 1 ;;
  desktop)
    # tools/test.sh hands its virtual display over in NEKO_TEST_DISPLAY.
    export DISPLAY=${NEKO_TEST_DISPLAY:-${DISPLAY:-}}
    if [ -z "$DISPLAY" ]; then echo "no display: skipped"; exit 77; fi
    # SDL's D-Bus and X11 libraries leak at exit and are unloaded before the leak report,
    # so leaks there cannot be told from ours; the headless run keeps the leak check.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    timeout 60 "$exe" --frames 5 --shot "4:$out" || exit 1 ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac
if [ ! -s "$out" ]; then echo "no screenshot at $out"; exit 1; fi
sig=$(head -c 8 "$out" | od -An -tx1 | tr -d ' \n')
if [ "$sig" != "89504e470d0a1a0a" ]; then echo "$out is not a PNG"; exit 1; fi
echo "ok: $out"
