#!/usr/bin/env bash
# Starts and stops the local game server (devserver/) on loopback for the scripts and tests.
#   bash tools/devserver.sh start [--until-exit-of PID]
#       builds neko_devserver when needed, starts it on a free port of 127.0.0.1 and prints its
#       base URL (http://127.0.0.1:PORT/vezu); with --until-exit-of it also stops by itself
#       once process PID has ended
#   bash tools/devserver.sh stop      stops the server started here
#   bash tools/devserver.sh url       prints the base URL of the running server
# Environment: NEKO_DEVSERVER_BUILD_DIR (default build-devserver-run), NEKO_DEVSERVER_DB (a
# database file; default in memory), NEKO_DEVSERVER_RUN_DIR (where the pid, port and log files
# live; default BUILD_DIR/run; one server per folder), NEKO_DEVSERVER_BIN (a neko_devserver
# that is built already: nothing is built then).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

BUILD_DIR=${NEKO_DEVSERVER_BUILD_DIR:-build-devserver-run}
STATE=${NEKO_DEVSERVER_RUN_DIR:-$BUILD_DIR/run}
BIN=${NEKO_DEVSERVER_BIN:-$BUILD_DIR/devserver/neko_devserver}
BASE_PATH=/vezu

is_ours() {  # pid: alive and our server
  [ -n "$1" ] && kill -0 "$1" 2>/dev/null && tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | grep -q neko_devserver
}

running_pid() {
  local pid=
  [ -f "$STATE/pid" ] && pid=$(cat "$STATE/pid")
  if is_ours "$pid"; then echo "$pid"; fi
}

url() {
  local port
  port=$(cat "$STATE/port" 2>/dev/null) || return 1
  echo "http://127.0.0.1:$port$BASE_PATH"
}

stop_pid() {  # pid
  local pid=$1 i
  is_ours "$pid" || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for i in $(seq 50); do is_ours "$pid" || break; sleep 0.1; done
  if is_ours "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
  if [ "$(cat "$STATE/pid" 2>/dev/null)" = "$pid" ]; then rm -f "$STATE/pid" "$STATE/port"; fi
}

start() {
  local owner=
  if [ "${1:-}" = "--until-exit-of" ]; then owner=${2:?--until-exit-of needs a pid}; fi
  mkdir -p "$STATE"
  if [ -n "$(running_pid)" ]; then url; return 0; fi

  # Built on its own, so that the callers' build directories keep their own settings.
  if [ -z "${NEKO_DEVSERVER_BIN:-}" ] && ! { cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNEKO_BUILD_TESTS=OFF \
           -DNEKO_BUILD_BENCH=OFF -DNEKO_BUILD_DESKTOP=OFF &&
         cmake --build "$BUILD_DIR" -j "$(nproc)" --target neko_devserver; } >"$STATE/build.log" 2>&1; then
    echo "devserver: build failed (see $STATE/build.log)" >&2
    tail -20 "$STATE/build.log" >&2
    return 1
  fi

  rm -f "$STATE/port"
  local db=()
  if [ -n "${NEKO_DEVSERVER_DB:-}" ]; then db=(--db "$NEKO_DEVSERVER_DB"); fi
  "$BIN" --port 0 --port-file "$STATE/port" --base-path "$BASE_PATH/" "${db[@]}" \
    </dev/null >"$STATE/log" 2>&1 &
  local pid=$! i
  echo "$pid" >"$STATE/pid"
  for i in $(seq 100); do
    [ -s "$STATE/port" ] && break
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if [ ! -s "$STATE/port" ]; then
    echo "devserver: did not start (see $STATE/log)" >&2
    cat "$STATE/log" >&2
    stop_pid "$pid"
    return 1
  fi

  if [ -n "$owner" ]; then
    # Stops this very server once the owner is gone, however the owner ends.
    ( while kill -0 "$owner" 2>/dev/null && is_ours "$pid"; do sleep 1; done; stop_pid "$pid" ) \
      </dev/null >/dev/null 2>&1 &
  fi
  url
}

case ${1:-} in
  start) shift; start "$@" ;;
  stop) pid=$(running_pid); if [ -n "$pid" ]; then stop_pid "$pid"; fi ;;
  url) if [ -n "$(running_pid)" ]; then url; else echo "devserver: not running" >&2; exit 1; fi ;;
  *) sed -n '2,13p' "$0" >&2; exit 2 ;;
esac
