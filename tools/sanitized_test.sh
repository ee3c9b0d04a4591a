#!/usr/bin/env bash
# Runs one test process of the sanitizer build: "tools/sanitized_test.sh program args...".
# LeakSanitizer's tracer thread, which stops every thread of the process for the leak scan at
# exit, can itself crash ("Tracer caught signal"). The known cause, the runtime's misread dynamic
# TLS ranges, is switched off in tools/sanitizer_options.cpp; should the checker still fail, that
# is the checker and not the test, so such a run is repeated once. Leak reports, sanitizer
# errors and test failures are never repeated.
set -u
log=$(mktemp "${TMPDIR:-/tmp}/neko-sanitized.XXXXXX")
trap 'rm -f "$log"' EXIT
for attempt in 1 2; do
  "$@" >"$log" 2>&1
  rc=$?
  cat "$log"
  if [ "$rc" -eq 0 ] || ! grep -q "LeakSanitizer has encountered a fatal error" "$log" ||
     ! grep -q "Tracer caught signal" "$log" ||
     grep -qE "detected memory leaks|ERROR: AddressSanitizer|runtime error:|\[  FAILED  \]" "$log"; then
    exit "$rc"
  fi
  [ "$attempt" -eq 1 ] && echo "sanitized_test: the leak checker itself crashed; running once more"
done
exit "$rc"
