#!/usr/bin/env bash
# Runs a Windows program under Wine: windows-wine.sh PROGRAM.exe [ARG...]
# The prefix is $WINEPREFIX (made on first use, without Mono or Gecko); messages of Wine itself
# are off unless WINEDEBUG says otherwise. Code page 932 text needs a Japanese locale: set
# LC_ALL=ja_JP.UTF-8 (and LOCPATH where tools/windows-tests.sh generated it).
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix}"
export WINEPREFIX WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers: the programs need neither .NET nor HTML.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Debian's wine script warns about a missing 32-bit Wine; the 64-bit loader needs none.
loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader="$(command -v wine64 || command -v wine)"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    "$loader" wineboot --init >/dev/null 2>&1
    "${loader%/*}/wineserver" -w 2>/dev/null || wineserver -w
fi
exec "$loader" "$@"
