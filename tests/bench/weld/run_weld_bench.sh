#!/usr/bin/env bash
# Runs the weld benchmark with interleaved repetitions and prints, per model, the medians of
# both sides and their ratio (ours / reference). Extra arguments go to weld_bench.
# Usage: tests/bench/weld/run_weld_bench.sh [repetitions] [weld_bench options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
bench="${WELD_BENCH:-$root/build/tests/bench/weld/weld_bench}"
repetitions="${1:-9}"
shift || true
json="$(mktemp)"
trap 'rm -f "$json"' EXIT
"$bench" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_out="$json" --benchmark_out_format=json \
  "$@" >/dev/null
python3 - "$json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"]: r for r in runs if r.get("aggregate_name") == "median"}
models = []
for name in median:
    model = name.split("/")[0]
    if model not in models:
        models.append(model)
print(f"{'model':10} {'ours ms':>9} {'reference ms':>13} {'ratio':>6}  heap B/tri (ours, ref)")
for m in models:
    o, r = median.get(m + "/ours"), median.get(m + "/reference")
    if not o or not r:
        continue
    print(f"{m:10} {o['real_time']:9.2f} {r['real_time']:13.2f} {o['real_time'] / r['real_time']:6.3f}"
          f"  {o['heap_B_per_tri']:.1f}, {r['heap_B_per_tri']:.1f}")
PY
