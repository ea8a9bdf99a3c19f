#!/usr/bin/env bash
# The Windows build welds exactly as the Linux build does: both dump their bounds and welded
# lists (weld_dump) for the same files, the sample model and the weld's hard cases
# (write_weld_cases.py), and the dumps must be equal byte for byte.
# Usage: compare_weld.sh LINUX_WELD_DUMP WINDOWS_WELD_DUMP.exe SAMPLE_MODEL_GENERATOR WORKDIR
# Environment: WINDOWS_WINE (tools/windows-wine.sh) and WINEPREFIX.
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 LINUX_WELD_DUMP WINDOWS_WELD_DUMP SAMPLE_MODEL_GENERATOR WORKDIR" >&2; exit 2; }
linux_dump="$1" windows_dump="$2" generator="$3" work="$4"
: "${WINDOWS_WINE:?WINDOWS_WINE must name tools/windows-wine.sh}"
here="$(cd "$(dirname "$0")" && pwd)"

rm -rf "$work"
mkdir -p "$work/cases"
cd "$work"
"$generator" cases/sample_model.stl
python3 "$here/write_weld_cases.py" cases >/dev/null
# Relative names: both programs read the same files through the same names.
files=(cases/*.stl cases/no_such_model.stl)

"$linux_dump" linux.bin "${files[@]}" >linux.txt
"$WINDOWS_WINE" "$windows_dump" windows.bin "${files[@]}" | tr -d '\r' >windows.txt
cat linux.txt
diff -u linux.txt windows.txt || { echo "FAIL: the summaries differ" >&2; exit 1; }
if ! cmp linux.bin windows.bin; then
    echo "FAIL: the welded lists differ between the Linux and the Windows build" >&2
    exit 1
fi
# Guard against two empty dumps agreeing: every readable file contributed its lists.
[ "$(grep -c 'welded vertices' linux.txt)" -eq $(( ${#files[@]} - 1 )) ] \
    || { echo "FAIL: not every case was welded" >&2; exit 1; }
echo "PASS: $(stat -c %s linux.bin) bytes identical, sha256 $(sha256sum <linux.bin | cut -c1-16)"
