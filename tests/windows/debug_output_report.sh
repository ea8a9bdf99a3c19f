#!/usr/bin/env bash
# A line the layer reports reaches the debugger output, where a GUI program's errors are seen on
# Windows, and still reaches stderr: refused_call.exe under debug_output passes exactly one debug
# string, the layer's line for the refused call, and writes the same line to stderr.
# Usage: debug_output_report.sh DEBUG_OUTPUT.exe REFUSED_CALL.exe WORKDIR
# Environment: WINDOWS_WINE (tools/windows-wine.sh) and WINEPREFIX.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 DEBUG_OUTPUT.exe REFUSED_CALL.exe WORKDIR" >&2; exit 2; }
debug_output="$1" program="$2" work="$3"
: "${WINDOWS_WINE:?WINDOWS_WINE must name tools/windows-wine.sh}"

rm -rf "$work"
mkdir -p "$work"
cp "$program" "$work/refused_call.exe"
cd "$work"
# debug_output starts the program by a name relative to the current directory.
"$WINDOWS_WINE" "$debug_output" strings.bin refused_call.exe >out.txt 2>err.txt || true
expected="D3DX10CreateEffectFromFileA: file name, device and ppEffect are required"
status="$(tr -d '\r' <out.txt)"
[ "$status" = "exit code 0x00000000" ] \
    || { cat err.txt >&2; echo "FAIL: refused_call ended with '$status', not 0 (the call did not fail as it must)" >&2; exit 1; }
python3 - strings.bin "$expected" <<'PYTHON' || exit 1
import sys
strings = open(sys.argv[1], "rb").read().split(b"\0")[:-1]
want = (sys.argv[2] + "\n").encode()
if strings != [want]:
    sys.exit(f"FAIL: debug strings {strings!r}, expected [{want!r}]")
PYTHON
grep -qxF "$expected" <(tr -d '\r' <err.txt) \
    || { cat err.txt >&2; echo "FAIL: the line is not on stderr" >&2; exit 1; }
echo "PASS: $expected"
