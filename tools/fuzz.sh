#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang in build-fuzz/ and runs each for a while
# (FUZZ_SECONDS, 60 by default), all at once. A crash, a failed check, a sanitizer report, an
# input that runs longer than 10 s or a process above 4 GB fails the run; the input that did it
# is kept in build-fuzz/findings/ (copy it to tests/fuzz/regressions/<target>/ to keep it as a
# regression test). Each target's corpus grows in build-fuzz/corpus/<target>/ from the seeds
# that tests/fuzz/make_seeds.py writes. glslang (the effect build's HLSL compiler) runs in the
# compiler process as in the viewer, so a crash of glslang's on malformed text is a failed
# build, not a crash: every crash is a fault of ours and fails the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-60}"
# One target per tests/fuzz/fuzz_<target>.cpp (each is an add_fuzz_target there).
targets=()
for source in "$root"/tests/fuzz/fuzz_*.cpp; do
  name="${source##*/fuzz_}"
  targets+=("${name%.cpp}")
done
"$root/tools/install-deps.sh" --fuzz
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_COMPILER=clang++-14 -DMRTVIEWER_FUZZ=ON -DMRTVIEWER_BUILD_TESTS=OFF \
  -DMRTVIEWER_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

rm -rf "$build/seeds" "$build/findings" "$build/logs"
python3 "$root/tests/fuzz/make_seeds.py" "$build/seeds"
mkdir -p "$build/findings" "$build/logs"

# Leaks count as failures too (libFuzzer's default with AddressSanitizer).
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

pids=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  extra=()
  case "$t" in
    effect_*) extra+=("-dict=$root/tests/fuzz/effect.dict") ;;
    # Room for models of thousands of triangles (the seeds have 5120), whose tables and blocks
    # small inputs never reach.
    stl_reader|weld) extra+=(-max_len=524288) ;;
  esac
  inputs=("$corpus" "$build/seeds/$t")
  [ -d "$root/tests/fuzz/regressions/$t" ] && inputs+=("$root/tests/fuzz/regressions/$t")
  "$build/tests/fuzz/fuzz_$t" "${inputs[@]}" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
    "${extra[@]}" >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done

# The function of the first frame of a crash's stack that is neither the C and C++ libraries
# nor the sanitizer's own.
crash_frame() {  # FUZZER INPUT
  "$1" "$2" 2>&1 | sed -n -E 's/^ +#[0-9]+ 0x[0-9a-f]+ in //p' |
    grep -v -E '^(__interceptor_|__asan|__sanitizer|__ubsan|__GI_|__libc_|__mem|__str|std::|operator (new|delete)|(m|c|re)alloc |free )' |
    head -n1 || true
}

status=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then result="ok"; else result="FAILED"; status=1; fi
  for crash in "$build/findings/$t-crash-"*; do
    [ -e "$crash" ] || continue
    result="FAILED"; status=1
    echo "fuzz_$t: a crash in $(crash_frame "$build/tests/fuzz/fuzz_$t" "$crash" | grep . || echo "an unknown place"): $crash" >&2
  done
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log" | tail -n1)"
  echo "fuzz_$t: $result, ${runs:-?} inputs run (log: $build/logs/$t.log)"
  if [ "$result" = FAILED ]; then
    grep -E "ERROR|runtime error|SUMMARY|fuzz_check|Test unit written" "$build/logs/$t.log" >&2 || true
  fi
done
exit "$status"
