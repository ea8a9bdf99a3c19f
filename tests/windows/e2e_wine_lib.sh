# The end-to-end harness of tests/e2e (e2e_lib.sh), with the Windows program under Wine: source
# it from a bash test script. The viewer started by e2e_start_viewer is
# tools/windows-wine.sh, so its first argument names the Windows program.
# CTest sets (tests/windows/CMakeLists.txt): WINEPREFIX, WINDOWS_WINE (tools/windows-wine.sh),
# WINDOWS_LOCPATH (where ja_JP.UTF-8 is generated), WINDOWS_RUNDIR (build-windows/rundir),
# WINDOWS_DEBUG_OUTPUT (debug_output.exe), WINDOWS_WATCH_WINDOWS (watch_windows).
#
# Functions, besides those of e2e_lib.sh:
#   wine_make_rundir DIR [MODEL]   DIR with mrtviewer.exe and multirendertarget.fx, and MODEL
#                                  under the default name Saba2.stl when given
#   wine_watch_windows FILE        start watch_windows, its lines into FILE, once it listens
#   wine_start_viewer DIR ARGS...  e2e_start_viewer, once the prefix's last Wine session has
#                                  ended (a program started while one ends can fail at once)
#   wine_wait_server               wait until every program of the prefix has ended
#   wine_focus WID                 give WID the keyboard focus, as a window manager would on a
#                                  click: Wine passes keys only to a window it knows is focused,
#                                  and the tests run without a window manager

: "${WINDOWS_WINE:?WINDOWS_WINE must name tools/windows-wine.sh}"
: "${WINDOWS_RUNDIR:?WINDOWS_RUNDIR must name the Windows run folder}"
: "${WINDOWS_LOCPATH:?WINDOWS_LOCPATH must name the locale folder}"
E2E_VIEWER="$WINDOWS_WINE"
E2E_SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$E2E_SOURCE_DIR/tests/e2e/e2e_lib.sh"
# Wine takes the program's ANSI code page from the locale (ja_JP.UTF-8: 932), unless the
# program's manifest names one: WINDOWS_MANIFEST_CODE_PAGE=1 keeps e2e_lib.sh's C.UTF-8, as on a
# system whose language for non-Unicode programs is not Japanese.
if [ -z "${WINDOWS_MANIFEST_CODE_PAGE:-}" ]; then
    export WINDOWS_JAPANESE_LOCALE="$WINDOWS_LOCPATH"
else
    unset WINDOWS_JAPANESE_LOCALE
fi
WINE_WATCH_PID=""

wine_cleanup() {
    local status=$?
    set +e  # a failing step here must not end the clean-up
    if [ -n "$WINE_WATCH_PID" ]; then kill "$WINE_WATCH_PID" 2>/dev/null; fi
    # e2e_cleanup reports the script's status, which it reads from $?.
    (exit "$status")
    e2e_cleanup
}
trap wine_cleanup EXIT

wine_make_rundir() {
    mkdir -p "$1"
    cp "$WINDOWS_RUNDIR/mrtviewer.exe" "$WINDOWS_RUNDIR/multirendertarget.fx" "$1/"
    if [ $# -ge 2 ]; then cp "$2" "$1/Saba2.stl"; fi
}

wine_watch_windows() {
    : "${WINDOWS_WATCH_WINDOWS:?WINDOWS_WATCH_WINDOWS must name watch_windows}"
    "$WINDOWS_WATCH_WINDOWS" >"$1" &
    WINE_WATCH_PID=$!
    local i
    for i in $(seq 100); do
        grep -q '^ready$' "$1" && return 0
        sleep 0.1
    done
    e2e_fail "watch_windows did not start"
}

wine_wait_server() {
    "$WINDOWS_WINE" --wait
}

wine_start_viewer() {
    wine_wait_server
    e2e_start_viewer "$@"
}

wine_focus() {
    xdotool windowfocus --sync "$1"
}
