#!/usr/bin/env bash
# Start-up benchmark: each model in a fresh process, as the viewer starts, under a virtual X
# server of its own (Mesa llvmpipe). Prints the steps of start-up, the time from process start
# to the first presented frame, and the frame rate with the window open. Then the viewer
# against Debian's fstl on the same two files (a scan-like model of 69k triangles 0.16 units
# across, and a sphere of 1M triangles): process start to the first frame shown, seen through
# the X server by startup_probe, REPS times each (default 7), interleaved, and the medians.
# With BASELINE_EFFECT naming another effect file (an earlier multirendertarget.fx, say), the
# viewer runs with that one too, from a directory of its own, in the same interleaved rounds.
# With BASELINE_BUILD naming another build directory (an earlier commit's Release build, with
# its mrtviewer and rundir), that viewer runs too, from its own rundir, in the same rounds.
#   [REPS=N] [BASELINE_EFFECT=file.fx] [BASELINE_BUILD=dir] bench/run_startup_bench.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
"$root/tools/install-deps.sh" --bench   # fstl and the X server, when missing
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target startup_bench startup_probe make_scan_model mrtviewer rundir >/dev/null

# Before the cd below: a relative path names a directory from where the script was started.
[ -z "${BASELINE_BUILD:-}" ] || BASELINE_BUILD="$(realpath "$BASELINE_BUILD")"
work="$(mktemp -d)"
. "$root/tools/xvfb.sh"
trap 'stop_xvfb; rm -rf "$work"' EXIT
start_xvfb "$work"

cd "$build/rundir"
run() {
  local started
  started=$(( $(date +%s%N) / 1000 ))
  "$build/bench/startup_bench" "$@" | tee "$work/out.txt"
  local presented
  presented=$(sed -n 's/.*presented at \([0-9]*\) us.*/\1/p' "$work/out.txt" | head -n1)
  awk -v a="$started" -v b="$presented" \
    'BEGIN { printf "  process start to first frame %7.1f ms\n\n", (b - a) / 1000.0 }'
}
"$build/bench/startup_bench" --split
echo
run Saba2.stl
# No triangles: what the clears, the two blurs and the composite cost on their own.
{ head -c 80 /dev/zero; printf '\0\0\0\0'; } >"$work/empty.stl"
run "$work/empty.stl"
"$build/bench/startup_bench" --write-sphere 1000000 "$work/sphere1m.stl"
run "$work/sphere1m.stl"

# The viewer against fstl: process start to the first frame shown.
"$build/bench/weld/make_scan_model" "$work/scan.stl"
reps="${REPS:-7}"
probe() {  # seconds, label, model, program...
  local seconds="$1" label="$2" model="$3"
  shift 3
  local out
  out=$("$build/bench/startup_probe" "$seconds" "$@" 2>/dev/null) || out="no-frame"
  echo "$label $model $out" >>"$work/probe.txt"
}
probe_baseline_build() {  # seconds, model
  [ -n "${BASELINE_BUILD:-}" ] || return 0
  (cd "$BASELINE_BUILD/rundir" && probe "$1" baseline-build "$2" "$BASELINE_BUILD/mrtviewer" "$work/$2.stl")
}
if [ -n "${BASELINE_EFFECT:-}" ]; then
  mkdir "$work/baseline"
  cp "$BASELINE_EFFECT" "$work/baseline/multirendertarget.fx"
fi
for rep in $(seq "$reps"); do
  for model in scan sphere1m; do
    seconds=4
    [ "$model" = sphere1m ] && seconds=6
    if [ -n "${BASELINE_EFFECT:-}" ]; then
      (cd "$work/baseline" && probe "$seconds" baseline-effect "$model" "$build/mrtviewer" "$work/$model.stl")
    fi
    # Alternate the order: (baseline build,) ours, fstl; then fstl, ours (, baseline build).
    if [ $((rep % 2)) -eq 1 ]; then
      probe_baseline_build "$seconds" "$model"
      probe "$seconds" mrtviewer "$model" "$build/mrtviewer" "$work/$model.stl"
      probe "$seconds" fstl "$model" fstl "$work/$model.stl"
    else
      probe "$seconds" fstl "$model" fstl "$work/$model.stl"
      probe "$seconds" mrtviewer "$model" "$build/mrtviewer" "$work/$model.stl"
      probe_baseline_build "$seconds" "$model"
    fi
  done
done
echo "process start to the first frame shown (median of $reps, interleaved; window = window mapped):"
awk '
  $3 == "window" { key = $2 " " $1; first[key] = first[key] " " $6; win[key] = win[key] " " $4; n[key]++ }
  $3 == "no-frame" { missed[$2 " " $1]++ }
  function median(list,   a, k, i, j, t) {
    k = split(list, a, " ")
    for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  END {
    split("scan sphere1m", models, " ")
    for (m = 1; m <= 2; m++) {
      ours = models[m] " mrtviewer"; peer = models[m] " fstl"
      if (!(ours in n) || !(peer in n)) { print "  " models[m] ": no figures"; continue }
      o = median(first[ours]); f = median(first[peer])
      printf "  %-9s mrtviewer %7.1f ms (window %6.1f)   fstl %7.1f ms (window %6.1f)   ratio %.2f", \
        models[m], o, median(win[ours]), f, median(win[peer]), o / f
      if (missed[ours] + missed[peer] > 0) printf "   (runs without a frame: %d ours, %d fstl)", missed[ours], missed[peer]
      printf "\n"
      base = models[m] " baseline-effect"
      if (base in n) printf "  %-9s mrtviewer with the baseline effect %7.1f ms: ours / baseline %.2f\n", models[m], median(first[base]), o / median(first[base])
      base = models[m] " baseline-build"
      if (base in n) printf "  %-9s the baseline build %7.1f ms (window %6.1f): ours / baseline %.2f, baseline / fstl %.2f\n", models[m], median(first[base]), median(win[base]), o / median(first[base]), median(first[base]) / f
    }
  }' "$work/probe.txt"
