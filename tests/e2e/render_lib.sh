# Image helpers of the rendering end-to-end tests; source after e2e_lib.sh.
#
#   render_start_sample                 start a private Xvfb and the viewer on the sample model
#                                       the way ./run.sh does (a copy of build/rundir: Saba2.stl
#                                       and the effect, empty command line), set RENDER_WID to
#                                       its window and RENDER_SHOTS to an empty directory for
#                                       screenshots, and wait for its first frame (the clear
#                                       colour in a corner)
#   render_still WID FILE [SECS]        screenshot the window until four shots, five frames
#                                       apart, are identical (every eased value has landed on
#                                       its target, which it does exactly). Frames are counted,
#                                       not seconds: on a busy machine they come slowly, and a
#                                       stall must not pass for a still image. Fails after SECS
#                                       (120). The frames are the viewer's presents, read from
#                                       RENDER_STATS while that file exists (the Linux build
#                                       writes it: the window is not drawn to again while the
#                                       picture repeats), else the window's damage events
#   render_counts                       print "PRESENTS DRAWN" from RENDER_STATS
#   render_differing FILE_A FILE_B      print how many pixels differ by more than 3 %
#   render_model_pixels FILE            print how many pixels are not the background (0.2 grey)
#   render_keys WID KEYS                press each character of KEYS, letting the image settle
#                                       after each, so that every press lands in a frame of its
#                                       own (presses of one key between two frames count once)

: "${E2E_RUNDIR:?E2E_RUNDIR must name build/rundir}"
: "${E2E_PRESENTS_TOOL:?E2E_PRESENTS_TOOL must name e2e_wait_presents}"
RENDER_TITLE="マルチレンダーターゲットサンプルプログラム"
# The Linux build's counts of its presents (platform/d3d10/present_stats.h), for the viewers
# started with MRTVIEWER_PRESENT_STATS set to it.
RENDER_STATS="$E2E_TMP/present-stats"

render_start_sample() {
    e2e_start_xvfb
    RENDER_SHOTS="$E2E_TMP/shots"
    mkdir -p "$RENDER_SHOTS"
    local run="$E2E_TMP/rundir"
    mkdir -p "$run"
    cp "$E2E_RUNDIR/Saba2.stl" "$E2E_RUNDIR/multirendertarget.fx" "$run/"
    MRTVIEWER_PRESENT_STATS="$RENDER_STATS" e2e_start_viewer "$run"
    RENDER_WID="$(e2e_find_window "$RENDER_TITLE")" || e2e_fail "no main window"
    local i shot="$E2E_TMP/first-frame.png"
    for i in $(seq 150); do
        e2e_screenshot "$RENDER_WID" "$shot"
        case "$(convert "$shot" -format '%[pixel:p{0,0}]' info:)" in
            "srgb(51,51,51)"|"srgb(20%,20%,20%)"|"gray(51)"|"grey20"|"gray20") return 0 ;;
        esac
        sleep 0.2
    done
    e2e_fail "no frame was presented within 30s"
}

# compare prints the metric on stderr and exits 1 when the images differ.
render__count() {
    compare -metric AE -fuzz "${3:-3%}" "$1" "$2" null: 2>&1 >/dev/null | awk '{print int($1)}'
}

render_differing() {
    render__count "$1" "$2" || true
}

render_model_pixels() {
    local size
    size="$(identify -format '%wx%h' "$1")"
    local grey="$E2E_TMP/grey-$size.png"
    [ -e "$grey" ] || convert -size "$size" xc:'rgb(51,51,51)' "$grey"
    render__count "$1" "$grey" || true
}

render_counts() {
    local counts
    counts="$(cat "$RENDER_STATS" 2>/dev/null)" || return 1
    # shellcheck disable=SC2086
    set -- $counts
    [ "${1:-}" = presents ] && [ "${3:-}" = drawn ] || return 1
    echo "$2 $4"
}

# render__wait_frames WID COUNT SECONDS: succeeds once the viewer has presented COUNT more
# frames; fails, saying how many came, when SECONDS pass first.
render__wait_frames() {
    local wid="$1" count="$2" seconds="$3" start now deadline
    if [ ! -e "$RENDER_STATS" ]; then
        "$E2E_PRESENTS_TOOL" "$wid" "$count" "$seconds"
        return
    fi
    read -r start _ < <(render_counts) || { echo "no counts in $RENDER_STATS" >&2; return 1; }
    deadline=$((SECONDS + seconds))
    while :; do
        read -r now _ < <(render_counts) || now="$start"
        [ "$now" -ge $((start + count)) ] && return 0
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "$((now - start)) of $count presents came within ${seconds}s" >&2
            return 1
        fi
        sleep 0.02
    done
}

render_still() {
    local wid="$1" file="$2" seconds="${3:-120}" same=0 deadline
    local previous="$E2E_TMP/still-previous.png"
    deadline=$((SECONDS + seconds))
    e2e_screenshot "$wid" "$previous"
    while [ "$SECONDS" -lt "$deadline" ]; do
        render__wait_frames "$wid" 5 "$((deadline - SECONDS))" \
            || e2e_fail "the image did not settle within ${seconds}s (too few frames came, see above)"
        e2e_screenshot "$wid" "$file"
        if [ "$(render__count "$previous" "$file" 0 || true)" = "0" ]; then
            same=$((same + 1))
            [ "$same" -ge 3 ] && return 0
        else
            same=0
        fi
        cp "$file" "$previous"
    done
    e2e_fail "the image did not settle within ${seconds}s"
}

render_keys() {
    local wid="$1" keys="$2" i
    for ((i = 0; i < ${#keys}; i++)); do
        e2e_press_key "$wid" "${keys:i:1}"
        render_still "$wid" "$E2E_TMP/key-still.png"
    done
}
