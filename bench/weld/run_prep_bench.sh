#!/usr/bin/env bash
# Mesh preparation as a user starts it: each side in a fresh process (prep_probe), the sides
# alternating round by round, on the scan-like model (make_scan_model) and the 1M- and
# 4M-triangle knots. Prints per model the medians of ours, of the stronger reference
# (mapped file, packed positions, meshopt_generateVertexRemap) and of the single-thread floor
# (one read() plus a decode on one thread), the median of the per-round ratios, and each
# side's peak resident memory above its start.
# Usage: bench/weld/run_prep_bench.sh [rounds] [taskset cpu list]
# Environment: PREP_PROBE (default build/bench/weld/prep_probe), PREP_MODELS (a directory
# holding scan.stl knot_1M.stl knot_4M.stl; written there when missing).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
probe="${PREP_PROBE:-$root/build/bench/weld/prep_probe}"
rounds="${1:-11}"
cpus="${2:-}"
models="${PREP_MODELS:-$(mktemp -d)}"
[ -n "${PREP_MODELS:-}" ] || trap 'rm -rf "$models"' EXIT
bin="$(dirname "$probe")"
[ -f "$models/scan.stl" ] || "$bin/make_scan_model" "$models/scan.stl"
[ -f "$models/knot_1M.stl" ] || "$root/build/tools/make_sample_model" "$models/knot_1M.stl" 2000 42 100
[ -f "$models/knot_4M.stl" ] || "$root/build/tools/make_sample_model" "$models/knot_4M.stl" 4000 84 100
pin=()
[ -z "$cpus" ] || pin=(taskset -c "$cpus")
results="$(mktemp)"
trap 'rm -f "$results"; [ -n "${PREP_MODELS:-}" ] || rm -rf "$models"' EXIT
for model in scan knot_1M knot_4M; do
    cat "$models/$model.stl" >/dev/null # in the page cache, as for a model opened before
    for side in ours reference floor; do "${pin[@]}" "$probe" "$side" "$models/$model.stl" >/dev/null; done
    for ((r = 0; r < rounds; ++r)); do
        for side in ours reference floor; do
            echo "$model $r $side $("${pin[@]}" "$probe" "$side" "$models/$model.stl")" >>"$results"
        done
    done
done
python3 - "$results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
data = {}
for model, rnd, side, ms, mb, _ in rows:
    data.setdefault(model, {}).setdefault(side, {})[rnd] = (float(ms), float(mb))
print(f"{'model':8} {'ours ms':>8} {'ref ms':>8} {'floor ms':>8} {'ours/ref':>8} {'ours/floor':>10}"
      f"   peak MB ours / ref / floor")
for model, sides in data.items():
    med = lambda s, i=0: statistics.median(v[i] for v in sides[s].values())
    ratio = lambda other: statistics.median(sides["ours"][r][0] / sides[other][r][0] for r in sides["ours"])
    print(f"{model:8} {med('ours'):8.1f} {med('reference'):8.1f} {med('floor'):8.1f} "
          f"{ratio('reference'):8.3f} {ratio('floor'):10.3f}   "
          f"{med('ours', 1):.1f} / {med('reference', 1):.1f} / {med('floor', 1):.1f}")
PY
