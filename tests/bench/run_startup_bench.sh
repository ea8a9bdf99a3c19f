#!/usr/bin/env bash
# Start-up benchmark: each model in a fresh process, as the viewer starts, under a virtual X
# server of its own (Mesa llvmpipe). Prints the steps of start-up, the time from process start
# to the first presented frame, and the frame rate with the window open.
#   tests/bench/run_startup_bench.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "${1:-$root/build}")"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target startup_bench rundir >/dev/null

work="$(mktemp -d)"
exec 3>"$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  [ -s "$work/displayfd" ] && break
  sleep 0.05
done
export DISPLAY=":$(head -n1 "$work/displayfd")"
export LIBGL_ALWAYS_SOFTWARE=1

cd "$build/rundir"
run() {
  local started
  started=$(( $(date +%s%N) / 1000 ))
  "$build/tests/bench/startup_bench" "$@" | tee "$work/out.txt"
  local presented
  presented=$(sed -n 's/.*presented at \([0-9]*\) us.*/\1/p' "$work/out.txt" | head -n1)
  awk -v a="$started" -v b="$presented" \
    'BEGIN { printf "  process start to first frame %7.1f ms\n\n", (b - a) / 1000.0 }'
}
"$build/tests/bench/startup_bench" --split
echo
run Saba2.stl
# No triangles: what the clears, the two blurs and the composite cost on their own.
{ head -c 80 /dev/zero; printf '\0\0\0\0'; } >"$work/empty.stl"
run "$work/empty.stl"
"$build/tests/bench/startup_bench" --write-sphere 1000000 "$work/sphere1m.stl"
run "$work/sphere1m.stl"
