#!/usr/bin/env bash
# The one test command: set-up, a normal build and its tests, then a build with
# AddressSanitizer + UndefinedBehaviorSanitizer and its tests. Exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

JOBS=$(nproc)
TEST_TIMEOUT=${NEKO_TEST_TIMEOUT:-300}
BUILD_DIR=${NEKO_BUILD_DIR:-build}
ASAN_DIR=${NEKO_ASAN_DIR:-build-asan}

step() { printf '\n==== %s ====\n' "$*"; }

step "set-up"
bash tools/setup.sh || exit 1

# Before anything is built: no include or library link may run up or sideways between folders.
step "folder arrows"
python3 tools/check_layers.py || exit 1

# Rendering is Mesa's software rasteriser, headless through EGL.
export LIBGL_ALWAYS_SOFTWARE=1
export GALLIUM_DRIVER=llvmpipe
# Many test processes run at once; a few raster threads each is plenty.
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# A virtual display for the desktop host's smoke run, on a display number that is free.
XVFB_PID=
cleanup() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; fi
  if [ -n "${NEKO_DEVSERVER_URL:-}" ]; then bash tools/devserver.sh stop; fi
}
trap cleanup EXIT
start_xvfb() {
  command -v Xvfb >/dev/null || { echo "Xvfb not found"; return 1; }
  local fifo; fifo=$(mktemp -u /tmp/neko-xvfb.XXXXXX)
  mkfifo "$fifo"
  Xvfb -displayfd 7 -screen 0 1280x1440x24 -nolisten tcp -noreset 7>"$fifo" >/tmp/neko-xvfb.log 2>&1 &
  XVFB_PID=$!
  local n=
  read -r -t 20 n <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$n" ]; then echo "Xvfb did not start (see /tmp/neko-xvfb.log)"; return 1; fi
  # Only the desktop host's smoke run gets the display; every other test runs without one.
  export NEKO_TEST_DISPLAY=:$n
  echo "Xvfb on :$n"
}
unset DISPLAY WAYLAND_DISPLAY
step "virtual display"
start_xvfb || exit 1

# The local game server on loopback (devserver/); tests reach it at NEKO_DEVSERVER_URL. It also
# stops by itself should this script die without its cleanup.
step "local game server"
# Fresh and in memory, whatever the play script's settings say.
unset NEKO_DEVSERVER_DB NEKO_DEVSERVER_RUN_DIR NEKO_DEVSERVER_BIN
NEKO_DEVSERVER_URL=$(bash tools/devserver.sh start --until-exit-of $$) || exit 1
export NEKO_DEVSERVER_URL
echo "local game server at $NEKO_DEVSERVER_URL"

status=0
results=()

build_and_test() {  # name dir cmake-args...
  local name=$1 dir=$2; shift 2
  step "$name: configure ($dir)"
  cmake -S . -B "$dir" "$@" || { results+=("$name: configure FAILED"); return 1; }
  step "$name: build"
  cmake --build "$dir" -j "$JOBS" || { results+=("$name: build FAILED"); return 1; }
  step "$name: tests"
  if ctest --test-dir "$dir" -j "$JOBS" --output-on-failure --timeout "$TEST_TIMEOUT" --no-tests=error; then
    results+=("$name: tests passed")
  else
    results+=("$name: tests FAILED")
    return 1
  fi
}

# Warnings fail the normal build; the sanitizer build does not, because GCC's sanitizer
# instrumentation brings false warnings of its own.
build_and_test "normal" "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNEKO_SANITIZE=OFF -DNEKO_WERROR=ON \
  -DNEKO_BUILD_TESTS=ON -DNEKO_BUILD_BENCH=ON -DNEKO_BUILD_DESKTOP=ON || status=1
build_and_test "sanitizer" "$ASAN_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNEKO_SANITIZE=ON -DNEKO_WERROR=OFF \
  -DNEKO_BUILD_TESTS=ON -DNEKO_BUILD_BENCH=OFF -DNEKO_BUILD_DESKTOP=ON || status=1

step "summary"
printf '%s\n' "${results[@]}"
exit $status
