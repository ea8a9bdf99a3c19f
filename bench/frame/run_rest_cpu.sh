#!/usr/bin/env bash
# What a program costs while its picture stands still, the viewer against Debian's fstl: each
# program on the same model in a fresh process under a virtual X server of its own (Mesa
# llvmpipe), its window 800 x 800. Once the picture has not changed for 2 s (rest_probe settle,
# at most SETTLE_MAX seconds, default 30), over REST_SECONDS (default 5): the program's CPU
# seconds per second (utime + stime of all its threads and of its child processes, /proc), the
# X server's over the same seconds, the viewer's presents, drawn frames and frames shown per
# second from the layer's statistics (MRTVIEWER_PRESENT_STATS; "n/a" for fstl and for a build
# that does not write them), and the DAMAGE events the window got per second (rest_probe count).
# REPS rounds (default 3), the order alternating, on the scan-like model and spheres of 1M and
# 4M triangles (MODELS, default "scan sphere1m sphere4m"); one line per run, medians at the end.
# BASELINE_BUILD=<build dir> runs another build's viewer (its mrtviewer and rundir) in the same
# rounds; TASKSET=<cpu list> (0,1 say) runs the programs under taskset -c.
#   [REPS=N] [REST_SECONDS=S] [MODELS=...] [TASKSET=0,1] [BASELINE_BUILD=dir] \
#     bench/frame/run_rest_cpu.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "${1:-$root/build}")"
"$root/tools/install-deps.sh" --bench   # fstl, the X server, xdotool, the X helpers' headers
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j6 --target startup_bench make_scan_model rest_probe mrtviewer rundir >/dev/null
[ -z "${BASELINE_BUILD:-}" ] || BASELINE_BUILD="$(realpath "$BASELINE_BUILD")"
reps="${REPS:-3}"
seconds="${REST_SECONDS:-5}"
settle_max="${SETTLE_MAX:-30}"
models="${MODELS:-scan sphere1m sphere4m}"
probe="$build/bench/frame/rest_probe"

work="$(mktemp -d)"
. "$root/tools/xvfb.sh"
. "$root/bench/frame/frame_lib.sh"
trap 'frame_stop; stop_xvfb; rm -rf "$work"' EXIT
frame_command_line "$@"
start_xvfb "$work"

# shellcheck disable=SC2086
frame_write_models $models
hz=$(getconf CLK_TCK)
now_ns() { date +%s%N; }

# label, model: one run, appended to $work/rest.txt.
measure() {
  local label="$1" model="$2" settled settle_s
  frame_start "$label" "$model"
  # Exit status 1: not settled within the bound; measured all the same, and marked.
  settled=$("$probe" "$FRAME_WINDOW" settle 2 "$settle_max" || true)
  settle_s=$(sed -n 's/^settled after \([0-9.]*\) s.*/\1/p' <<<"$settled")
  [ -n "$settle_s" ] || settle_s="unsettled"
  local t0 t1 cpu0 cpu1 x0 x1 stats0 stats1 damage threads
  threads=$(awk '/^Threads:/ { print $2 }' "/proc/$FRAME_PID/status")
  stats0=$(frame_present_stats "$FRAME_STATS")
  cpu0=$(frame_cpu_ticks "$FRAME_PID")
  x0=$(frame_cpu_ticks "$XVFB_PID")
  t0=$(now_ns)
  damage=$("$probe" "$FRAME_WINDOW" count "$seconds" | awk '{ print $2 }')
  t1=$(now_ns)
  cpu1=$(frame_cpu_ticks "$FRAME_PID")
  x1=$(frame_cpu_ticks "$XVFB_PID")
  stats1=$(frame_present_stats "$FRAME_STATS")
  frame_stop
  awk -v l="$label" -v m="$model" -v t="$(( (t1 - t0) / 1000 ))" -v c="$((cpu1 - cpu0))" \
      -v x="$((x1 - x0))" -v hz="$hz" -v d="$damage" -v s0="$stats0" -v s1="$stats1" \
      -v settle="$settle_s" -v threads="$threads" '
    BEGIN {
      s = t / 1e6
      if (s0 == "n/a" || s1 == "n/a") { p = "n/a"; dr = "n/a"; sh = "n/a" }
      else {
        split(s0, a, " "); split(s1, b, " ")
        p = sprintf("%.2f", (b[1] - a[1]) / s); dr = sprintf("%.2f", (b[2] - a[2]) / s)
        sh = sprintf("%.2f", (b[3] - a[3]) / s)
      }
      printf "%-8s %-8s %7.3f %7.3f %8s %8s %8s %8.2f %8s %4d\n", l, m, c / hz / s, x / hz / s, p, dr, sh,
        d / s, settle, threads
    }' | tee -a "$work/rest.txt"
}

echo "program  model    cpu-s/s xcpu-s/s presents    drawn    shown damage/s settle-s threads (per second over ${seconds} s)"
for rep in $(seq "$reps"); do
  for model in $models; do
    for who in $(frame_round "$rep" ours fstl); do
      measure "$who" "$model"
    done
  done
done

column() { awk -v l="$1" -v m="$2" -v c="$3" '$1 == l && $2 == m { print $c }' "$work/rest.txt"; }
med() { column "$label" "$model" "$1" | frame_median | frame_fixed "$2"; }  # column, decimals
echo
echo "medians over $reps rounds, $seconds s at rest each (cpu: the program's CPU seconds per second, xcpu: the X server's):"
for model in $models; do
  for label in baseline ours fstl; do
    grep -q "^$label *$model " "$work/rest.txt" || continue
    unsettled=$(column "$label" "$model" 9 | grep -c unsettled || true)
    ratio=""
    if [ "$label" = ours ] && grep -q "^baseline *$model " "$work/rest.txt"; then
      ratio=$(awk -v o="$(med 3 6)" -v b="$(label=baseline med 3 6)" \
        'BEGIN { if (b > 0) printf "  cpu ours / baseline %.2f", o / b }')
    fi
    printf "  %-8s %-8s cpu %6s  xcpu %6s  presents/s %6s  drawn/s %6s  shown/s %6s  damage/s %6s%s%s\n" \
      "$label" "$model" "$(med 3 3)" "$(med 4 3)" "$(med 5 2)" "$(med 6 2)" "$(med 7 2)" "$(med 8 2)" "$ratio" \
      "$([ "$unsettled" -eq 0 ] || echo "  ($unsettled runs not settled within ${settle_max} s)")"
  done
done
