#!/usr/bin/env bash
# Builds the benchmarks in Release (build-release/) and runs every one of them.
# Arguments go to each benchmark binary, e.g. --benchmark_filter=Sprite.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash tools/setup.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DNEKO_SANITIZE=OFF \
  -DNEKO_BUILD_TESTS=OFF -DNEKO_BUILD_BENCH=ON -DNEKO_BUILD_DESKTOP=OFF
cmake --build build-release -j "$(nproc)"

export LIBGL_ALWAYS_SOFTWARE=1
status=0
ran=0
for b in build-release/bench/engine_bench build-release/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  printf '\n==== %s ====\n' "$(basename "$b")"
  "$b" "$@" || status=1
  ran=$((ran + 1))
done
if [ "$ran" -eq 0 ]; then
  echo "bench: no benchmark binaries were built" >&2
  exit 1
fi
exit $status
