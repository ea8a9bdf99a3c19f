# End-to-end test harness for mrtviewer: source it from a bash test script.
#
# The test is registered with CTest, which sets (see tests/e2e/CMakeLists.txt):
#   E2E_VIEWER       path of build/mrtviewer
#   E2E_CLOSE_TOOL   path of the close_window helper (sends WM_DELETE_WINDOW)
#   E2E_PRESENTS_TOOL  path of the wait_presents helper (counts frames drawn; render_lib.sh)
#   E2E_SOURCE_DIR   the source tree (for shaders/multirendertarget.fx and write_stl.py)
# Every test gets its own scratch directory $E2E_TMP, removed at exit with every process the
# harness started (Xvfb, the viewer).
#
# Functions:
#   e2e_start_xvfb                 start a private Xvfb (tools/xvfb.sh) and export DISPLAY for it;
#                                  GL goes through Mesa's llvmpipe
#   e2e_make_rundir DIR            make a working directory with multirendertarget.fx in it
#   e2e_write_model PATH [R] [N]   write a closed binary STL sphere of radius R (10) with N (48)
#                                  segments to PATH
#   e2e_start_viewer DIR [ARG...]  start the viewer in DIR with the arguments; sets
#                                  E2E_VIEWER_PID; its stdout/stderr go to DIR/viewer.out and
#                                  DIR/viewer.err
#   e2e_find_window TITLE [SECS]   print the id of the viewable window whose name is exactly
#                                  TITLE (UTF-8), waiting up to SECS (20); fails on timeout
#   e2e_window_exists TITLE        succeed when such a window exists right now
#   e2e_client_geometry WID        print "WIDTH HEIGHT" of the window's client area
#   e2e_screenshot WID FILE        save the window's contents as an image (ImageMagick import)
#   e2e_close_window WID           ask the window to close, as a window manager's close button
#                                  does (WM_DELETE_WINDOW)
#   e2e_press_key WID KEY          press and release KEY (an xdotool key name) over the window
#   e2e_dismiss_box WID            press Return over a message box until it is gone (a press
#                                  that arrives while the box is still starting up is lost);
#                                  fails after 20 s
#   e2e_type WID TEXT              type TEXT into the window
#   e2e_drag WID X0 Y0 X1 Y1       drag with the left button from (X0,Y0) to (X1,Y1), client
#                                  coordinates
#   e2e_wheel WID NOTCHES          turn the wheel over the window (positive: forward)
#   e2e_wait_exit [SECS]           wait up to SECS (20) for the viewer to end and set
#                                  E2E_EXIT_STATUS to its exit status (0..255; -1 is 255);
#                                  fails on timeout (call it directly, not in $(...))
#   e2e_fail MESSAGE               report a failure (with the viewer's stderr) and exit 1
#   e2e_expect_eq WHAT EXPECTED ACTUAL   e2e_fail unless equal
#
# There is no window manager: input goes to the window under the pointer, so the input
# functions move the pointer into the window first.

set -euo pipefail
export LC_ALL=C.UTF-8
export LIBGL_ALWAYS_SOFTWARE=1

: "${E2E_VIEWER:?E2E_VIEWER must name the viewer}"
: "${E2E_SOURCE_DIR:?E2E_SOURCE_DIR must name the source tree}"

source "$E2E_SOURCE_DIR/tools/xvfb.sh"

E2E_TMP="$(mktemp -d "${TMPDIR:-/tmp}/mrtviewer-e2e.XXXXXX")"
E2E_VIEWER_PID=""
E2E_VIEWER_DIR=""

e2e_cleanup() {
    local status=$?
    # set -e stops a script at the first failing command; say so rather than end silently.
    if [ "$status" -ne 0 ] && [ -z "${E2E_FAILED:-}" ]; then
        echo "FAIL: stopped with status $status at: ${E2E_LAST_ERROR:-a failing command}" >&2
    fi
    if [ -n "$E2E_VIEWER_PID" ]; then kill "$E2E_VIEWER_PID" 2>/dev/null || true; fi
    stop_xvfb
    wait 2>/dev/null || true
    rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT
# Remembers the failing command of the script itself (line and text) for that message. Note
# that with pipefail a pipeline fails when any part does (`compare` exits 1 when images differ).
trap 'E2E_LAST_ERROR="line $LINENO: $BASH_COMMAND"' ERR

e2e_fail() {
    E2E_FAILED=1
    echo "FAIL: $*" >&2
    if [ -n "$E2E_VIEWER_DIR" ] && [ -s "$E2E_VIEWER_DIR/viewer.err" ]; then
        echo "--- viewer stderr:" >&2
        cat "$E2E_VIEWER_DIR/viewer.err" >&2
    fi
    exit 1
}

e2e_expect_eq() {
    [ "$2" = "$3" ] || e2e_fail "$1: expected '$2', got '$3'"
}

e2e_start_xvfb() {
    start_xvfb "$E2E_TMP" || e2e_fail "Xvfb did not start"
}

e2e_make_rundir() {
    mkdir -p "$1"
    cp "$E2E_SOURCE_DIR/shaders/multirendertarget.fx" "$1/"
}

e2e_write_model() {
    python3 "$E2E_SOURCE_DIR/tests/e2e/write_stl.py" "$@"
}

e2e_start_viewer() {
    E2E_VIEWER_DIR="$1"
    shift
    (cd "$E2E_VIEWER_DIR" && exec "$E2E_VIEWER" "$@") >"$E2E_VIEWER_DIR/viewer.out" 2>"$E2E_VIEWER_DIR/viewer.err" &
    E2E_VIEWER_PID=$!
}

# The ids of the viewable windows whose _NET_WM_NAME is exactly $1. (xdotool's search does not
# read the UTF8_STRING names SDL sets.)
e2e__windows_named() {
    local wid
    for wid in $(xwininfo -root -tree 2>/dev/null | awk '$1 ~ /^0x/ {print $1}'); do
        xwininfo -id "$wid" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
        local name
        name="$(xprop -id "$wid" -notype _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p')"
        if [ "$name" = "$1" ]; then echo "$wid"; fi
    done
}

e2e_find_window() {
    local title="$1" seconds="${2:-20}" i wid
    for i in $(seq $((seconds * 10))); do
        wid="$(e2e__windows_named "$title" | head -n1)"
        if [ -n "$wid" ]; then
            echo "$wid"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

e2e_window_exists() {
    [ -n "$(e2e__windows_named "$1")" ]
}

e2e_client_geometry() {
    xwininfo -id "$1" | awk '/^ +Width:/ {w = $2} /^ +Height:/ {h = $2} END {print w, h}'
}

e2e_screenshot() {
    import -window "$1" "$2"
}

e2e_close_window() {
    "${E2E_CLOSE_TOOL:?E2E_CLOSE_TOOL must name the close_window helper}" "$1"
}

# Moves the pointer to (X, Y) of the window, its centre by default.
e2e__pointer_into() {
    local size
    size="$(e2e_client_geometry "$1")"
    xdotool mousemove --window "$1" "${2:-$((${size% *} / 2))}" "${3:-$((${size#* } / 2))}"
}

e2e_press_key() {
    e2e__pointer_into "$1"
    xdotool key --clearmodifiers "$2"
}

e2e_dismiss_box() {
    local attempt i
    for attempt in $(seq 20); do
        xwininfo -id "$1" >/dev/null 2>&1 || return 0
        e2e_press_key "$1" Return 2>/dev/null || true
        for i in $(seq 10); do
            xwininfo -id "$1" >/dev/null 2>&1 || return 0
            sleep 0.1
        done
    done
    e2e_fail "the message box did not go away"
}

e2e_type() {
    e2e__pointer_into "$1"
    xdotool type --delay 30 "$2"
}

e2e_drag() {
    e2e__pointer_into "$1" "$2" "$3"
    xdotool mousedown 1
    xdotool mousemove --window "$1" "$4" "$5"
    sleep 0.1
    xdotool mouseup 1
}

e2e_wheel() {
    local button=4 count="$2"
    if [ "$count" -lt 0 ]; then
        button=5
        count=$((-count))
    fi
    e2e__pointer_into "$1"
    xdotool click --repeat "$count" --delay 30 "$button"
}

e2e_wait_exit() {
    local seconds="${1:-20}" i
    for i in $(seq $((seconds * 10))); do
        if ! kill -0 "$E2E_VIEWER_PID" 2>/dev/null; then
            E2E_EXIT_STATUS=0
            wait "$E2E_VIEWER_PID" || E2E_EXIT_STATUS=$?
            E2E_VIEWER_PID=""
            return 0
        fi
        sleep 0.1
    done
    e2e_fail "the viewer did not end within ${seconds}s"
}
