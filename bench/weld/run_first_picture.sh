#!/usr/bin/env bash
# The viewer against Debian's fstl from process start to the first settled picture, with the
# peak resident memory of that run, on the models of the mesh preparation benchmark (the
# scan-like model and the 1M- and 4M-triangle knots), under a virtual X server of its own.
# Each run is a fresh process seen through the X server by startup_probe (bench/), the
# programs alternating round by round; prints per model the medians and the median ratios of
# the rounds. With BASELINE_BUILD naming another Release build directory (an earlier commit's,
# with its mrtviewer and rundir), that viewer runs in the same rounds.
#   [ROUNDS=N] [BASELINE_BUILD=dir] [PREP_MODELS=dir] bench/weld/run_first_picture.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "${1:-$root/build}")"
"$root/tools/install-deps.sh" --bench
cmake --build "$build" -j6 --target startup_probe make_scan_model make_sample_model mrtviewer rundir >/dev/null
rounds="${ROUNDS:-5}"
work="$(mktemp -d)"
models="${PREP_MODELS:-$work}"
. "$root/tools/xvfb.sh"
trap 'stop_xvfb; rm -rf "$work"' EXIT
start_xvfb "$work"
[ -f "$models/scan.stl" ] || "$build/bench/weld/make_scan_model" "$models/scan.stl"
[ -f "$models/knot_1M.stl" ] || "$build/tools/make_sample_model" "$models/knot_1M.stl" 2000 42 100
[ -f "$models/knot_4M.stl" ] || "$build/tools/make_sample_model" "$models/knot_4M.stl" 4000 84 100
[ -z "${BASELINE_BUILD:-}" ] || BASELINE_BUILD="$(realpath "$BASELINE_BUILD")"

probe() {  # label, model, rundir, program
  local out peak
  out="$(cd "$3" && /usr/bin/time -f "peak %M" -o "$work/time.txt" \
         "$build/bench/startup_probe" 8 "$4" "$models/$2.stl" 2>/dev/null)" || out="no-frame"
  peak="$(sed -n 's/^peak //p' "$work/time.txt")"
  echo "$1 $2 $out peak $peak" >>"$work/rounds.txt"
}
for model in scan knot_1M knot_4M; do
  cat "$models/$model.stl" >/dev/null # in the page cache for every program alike
  for round in $(seq "$rounds"); do
    programs=(mrtviewer fstl)
    [ -z "${BASELINE_BUILD:-}" ] || programs+=(baseline)
    [ $((round % 2)) -eq 1 ] || programs=($(printf '%s\n' "${programs[@]}" | tac))
    for program in "${programs[@]}"; do
      case "$program" in
        mrtviewer) probe mrtviewer "$model" "$build/rundir" "$build/mrtviewer" ;;
        fstl) probe fstl "$model" "$work" fstl ;;
        baseline) probe baseline "$model" "$BASELINE_BUILD/rundir" "$BASELINE_BUILD/mrtviewer" ;;
      esac
    done
  done
done
python3 - "$work/rounds.txt" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    f = line.split()
    if "first-frame" not in f:
        print("no frame:", line.strip()); continue
    runs.setdefault((f[1], f[0]), []).append((float(f[f.index("first-frame") + 1]), float(f[f.index("peak") + 1]) / 1024))
print(f"{'model':8} {'program':10} {'first picture ms':>16} {'peak MB':>8} {'time / fstl':>11} {'peak / fstl':>11}")
for model in ("scan", "knot_1M", "knot_4M"):
    fstl = runs.get((model, "fstl"))
    for program in ("mrtviewer", "baseline", "fstl"):
        r = runs.get((model, program))
        if not r or not fstl:
            continue
        n = min(len(r), len(fstl))
        t = statistics.median(a[0] / b[0] for a, b in zip(r[:n], fstl[:n]))
        m = statistics.median(a[1] / b[1] for a, b in zip(r[:n], fstl[:n]))
        print(f"{model:8} {program:10} {statistics.median(x[0] for x in r):16.1f} "
              f"{statistics.median(x[1] for x in r):8.1f} {t:11.3f} {m:11.3f}")
PY
