#!/usr/bin/env bash
# check_resources.sh PROGRAM.exe VERSION: the resources windres reads back from the program are
# its manifest (Windows 10 and 11, per-monitor DPI awareness, the active code page ja-JP), its
# icon and its version resource with VERSION; and the program carries no symbols.
set -euo pipefail
exe="$1" version="$2"
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
rc="$(x86_64-w64-mingw32-windres -i "$exe" -O rc | grep -v '^  0x')"
# The manifest's text, as windres prints it (lines of "..." strings, quotes doubled).
manifest="$(awk '/RT_MANIFEST/ { on = 1; next } on && /^END/ { exit } on' <<<"$rc" | sed 's/^ *"//; s/\\n"$//; s/""/"/g')"
[ -n "$manifest" ] || fail "no RT_MANIFEST resource"
check() {  # check WHAT PATTERN: the manifest has a line matching PATTERN
    if grep -Eq "$2" <<<"$manifest"; then echo "manifest: $1"; else fail "the manifest lacks $1"; fi
}
check "Windows 10 and 11" '<supportedOS Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}"/>'
check "per-monitor DPI awareness" '<dpiAwareness [^>]*>PerMonitorV2, PerMonitor</dpiAwareness>'
check "the code page of ja-JP" '<activeCodePage [^>]*>ja-JP</activeCodePage>'
grep -q 'RT_MANIFEST' <<<"$rc" && grep -q '^1 24 /\* RT_MANIFEST \*/' <<<"$rc" ||
    fail "the manifest is not resource 1 (CREATEPROCESS_MANIFEST_RESOURCE_ID)"
grep -q 'RT_GROUP_ICON' <<<"$rc" && echo "an icon" || fail "no icon"
grep -q "VALUE \"FileVersion\", \"$version\"" <<<"$rc" && grep -q "VALUE \"ProductVersion\", \"$version\"" <<<"$rc" &&
    echo "version $version" || fail "no version resource for $version"
headers="$(x86_64-w64-mingw32-objdump -p "$exe")"
grep -q "symbols stripped" <<<"$headers" && echo "stripped" || fail "the program carries symbols"
[ -z "$(x86_64-w64-mingw32-objdump -h "$exe" | awk '$2 ~ /^\.debug/')" ] || fail "the program has debug sections"
exit $status
