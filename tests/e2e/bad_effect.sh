#!/usr/bin/env bash
# One row of the bad-effect table: the viewer started on a good model with a multirendertarget.fx
# that cannot be built. Every row ends the viewer by itself (never by a signal, never waiting for
# anything), with exit code 0, no message box, and one line on stderr that says why.
# Usage: bad_effect.sh ROW
source "$(dirname "$0")/e2e_lib.sh"
row="${1:?which row}"
e2e_start_xvfb
run="$E2E_TMP/run"
mkdir -p "$run"
e2e_write_model "$run/Saba2.stl"
effect="$run/multirendertarget.fx"
good="$E2E_SOURCE_DIR/shaders/multirendertarget.fx"
# Copies of the program's effect with one line changed that glslang crashes on.
crashing="$E2E_SOURCE_DIR/tests/fuzz/regressions/effect_build"

# Writes the good effect with one line changed: sed's s/$1/$2/, which must match.
edit_effect() {
    grep -q "$1" "$good" || e2e_fail "the effect has no '$1' any more: update row '$row'"
    sed "s/$1/$2/" "$good" >"$effect"
}

case "$row" in
unnamed_parameter)   # glslang's HLSL front end crashes (SIGSEGV in remapEntryPointIO)
    cp "$crashing/unnamed_parameter.fx" "$effect"
    line='the shader compiler stopped on this effect (signal 11) while compiling CompositePS' ;;
byte_address_return) # glslang crashes in handleAssign
    cp "$crashing/byte_address_return.fx" "$effect"
    line='the shader compiler stopped on this effect (signal 11) while compiling CompositePS' ;;
fifo)      mkfifo "$effect"; line='cannot read the effect file: it is a FIFO, not a regular file' ;;
device)    ln -s /dev/zero "$effect"; line='cannot read the effect file: it is a device, not a regular file' ;;
directory) mkdir "$effect"; line='cannot read the effect file: it is a directory, not a regular file' ;;
missing)   line='multirendertarget.fx: the effect file cannot be opened in the current directory' ;;
no_tech)   edit_effect '^technique10 tech$' 'technique10 other'
           line='multirendertarget.fx: the effect has no technique "tech"' ;;
no_pass)   # "tech" with its first pass only
    python3 - "$good" "$effect" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
start = text.index("technique10 tech")
first = text.index("pass p0", start)
second = text.index("pass", first + 4)
open(sys.argv[2], "w").write(text[:second] + "}\n")
PY
    line='multirendertarget.fx: the effect has no pass 1 of technique "tech"' ;;
*) e2e_fail "no row '$row'" ;;
esac

e2e_start_viewer "$run"
e2e_wait_exit  # a FIFO that blocked the open, or a message box, would keep it waiting
e2e_expect_eq "exit status" 0 "$E2E_EXIT_STATUS"
e2e_window_exists "STLファイルエラー" && e2e_fail "a message box was shown"
grep -qF -- "$line" "$run/viewer.err" || e2e_fail "stderr does not say: $line"
case "$row" in
fifo)   [ -p "$effect" ] || e2e_fail "the FIFO is gone" ;;
device) [ -c /dev/zero ] || e2e_fail "/dev/zero is gone" ;;
esac
echo "PASS ($row: $line)"
