#!/usr/bin/env bash
# Runs the weld benchmark with interleaved repetitions and prints, per model, the medians of
# both sides and their ratio (ours / reference), in real time and in CPU time (on a busy
# machine the process also waits for a core). Extra arguments go to weld_bench.
# Usage: bench/weld/run_weld_bench.sh [repetitions] [weld_bench options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bench="${WELD_BENCH:-$root/build/bench/weld/weld_bench}"
repetitions="${1:-9}"
shift || true
json="$(mktemp)" out="$(mktemp)" err="$(mktemp)"
trap 'rm -f "$json" "$out" "$err"' EXIT
"$bench" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_out="$json" --benchmark_out_format=json \
  "$@" >"$out" 2>"$err" || { cat "$out" "$err" >&2; exit 1; }
sed -n '/^Peak resident memory/,/^[^ P]/p' "$out" | grep -E '^(Peak|  )'  || true
python3 - "$json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"]: r for r in runs if r.get("aggregate_name") == "median"}
models = []
for name in median:
    model = name.split("/")[0]
    if model not in models:
        models.append(model)
print(f"{'model':10} {'ours ms':>9} {'ref ms':>9} {'ratio':>6}   {'ours cpu':>9} {'ref cpu':>9} {'ratio':>6}")
for m in models:
    o, r = median.get(m + "/ours"), median.get(m + "/reference")
    if not o or not r:
        continue
    print(f"{m:10} {o['real_time']:9.2f} {r['real_time']:9.2f} {o['real_time'] / r['real_time']:6.3f}"
          f"   {o['cpu_time']:9.2f} {r['cpu_time']:9.2f} {o['cpu_time'] / r['cpu_time']:6.3f}")
PY
