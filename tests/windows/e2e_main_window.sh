#!/usr/bin/env bash
# mrtviewer.exe under Wine on the sample model, with an effect file that has an error in one
# shader (an undeclared name): the window with the program's title appears with its 800 x 800
# client area, the effect fails to build and the start-up ends there, as a failed effect ends
# it: with exit code 0, the effect's error text in the debugger output and no message box. The
# text is the compiler's messages, each pointing into the file, in the form the Linux build
# gives them ("file(line,column): error code: message").
source "$(dirname "$0")/e2e_wine_lib.sh"
: "${WINDOWS_DEBUG_OUTPUT:?WINDOWS_DEBUG_OUTPUT must name debug_output.exe}"
e2e_start_xvfb
run="$E2E_TMP/run"
wine_make_rundir "$run" "$WINDOWS_RUNDIR/Saba2.stl"
sed -i 's/pow(facing, specPower) \* specEff/pow(facing, specPower) * specEffect/' "$run/multirendertarget.fx"
grep -q specEffect "$run/multirendertarget.fx" || e2e_fail "the effect file was not broken as planned"
windows="$E2E_TMP/windows.log"
wine_watch_windows "$windows"

# The compiler's own log as Wine reports it, to compare the debugger output with; warn+heap
# fills the bytes after each heap block with 0xab, so that reading past the end of the error
# text shows.
export WINEDEBUG=-all,err+d3dcompiler,warn+heap
wine_start_viewer "$run" "$WINDOWS_DEBUG_OUTPUT" debug_strings.bin mrtviewer.exe
e2e_wait_exit 60
e2e_expect_eq "exit status" 0 "$E2E_EXIT_STATUS"
e2e_expect_eq "exit code" "exit code 0x00000000" "$(tr -d '\r' <"$run/viewer.out")"
wine_wait_server

title="マルチレンダーターゲットサンプルプログラム"
grep -Eq "^0x[0-9a-f]+ 800x800 $title\$" "$windows" \
    || { cat "$windows" >&2; e2e_fail "no 800 x 800 window titled $title was shown"; }
grep -q "STLファイルエラー" "$windows" && e2e_fail "a message box was shown"

# One debug string: exactly the messages of the compiler's log, each "file(line,column): error
# Ennnn: message", at least one pointing at the line of the undeclared name. Bytes read past the
# end of the error text would show up as a line of no such form or as a difference from the log.
line="$(grep -n specEffect "$run/multirendertarget.fx" | cut -d: -f1)"
python3 - "$run/debug_strings.bin" "$run/viewer.err" "$line" <<'PYTHON' || e2e_fail "the debugger output is not the effect's error text"
import re, sys
strings = open(sys.argv[1], "rb").read().split(b"\0")[:-1]
if len(strings) != 1:
    sys.exit(f"expected one debug string, got {len(strings)}: {strings!r}")
try:
    text = strings[0].decode("ascii")
except UnicodeDecodeError:
    sys.exit(f"bytes beyond the effect's text in the debug string: {strings[0][-40:]!r}")
lines = text.rstrip("\n").split("\n")
form = re.compile(r"^multirendertarget\.fx\((\d+),(\d+)\): error (E\d{4}): (\S.*)$")
parsed = [form.match(l) for l in lines]
bad = [l for l, m in zip(lines, parsed) if not m]
if bad:
    sys.exit(f"lines of no error form: {bad!r}")
if not any(m.group(1) == sys.argv[3] for m in parsed):
    sys.exit(f"no message points at line {sys.argv[3]}: {lines!r}")
log = set()
inside = False
for line in open(sys.argv[2], encoding="utf-8", errors="replace"):
    line = line.rstrip("\n")
    if re.search(r":err:d3dcompiler:\w+ Shader log:$", line):
        inside = True
        continue
    if inside:
        m = re.match(r"^[0-9a-f]+:err:d3dcompiler:\w+ {5}multirendertarget\.fx:(\d+):(\d+): (E\d{4}): (.*)$", line)
        if not m:
            inside = False
            continue
        log.add(m.groups())
ours = {m.groups() for m in parsed}
if ours != log:
    sys.exit(f"debug string {sorted(ours)!r} differs from the compiler's log {sorted(log)!r}")
print(f"debug output: {len(lines)} compiler messages, e.g. {lines[-1]}")
PYTHON
echo "PASS"
