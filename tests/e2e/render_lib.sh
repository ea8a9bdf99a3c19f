# Image helpers of the rendering end-to-end tests; source after e2e_lib.sh.
#
#   render_start_sample                 start the viewer on the sample model the way ./run.sh
#                                       does (a copy of build/rundir: Saba2.stl and the effect,
#                                       empty command line) and set RENDER_WID to its window
#   render_still WID FILE [SECS]        screenshot the window until two shots 0.4 s apart are
#                                       identical (every eased value has landed on its target,
#                                       which it does exactly); fails after SECS (30)
#   render_differing FILE_A FILE_B      print how many pixels differ by more than 3 %
#   render_model_pixels FILE            print how many pixels are not the background (0.2 grey)
#   render_keys WID KEYS                press each character of KEYS, 0.3 s apart, so that every
#                                       press lands in a frame of its own (presses of one key
#                                       between two frames count once)

: "${E2E_RUNDIR:?E2E_RUNDIR must name build/rundir}"
RENDER_TITLE="マルチレンダーターゲットサンプルプログラム"

render_start_sample() {
    local run="$E2E_TMP/rundir"
    mkdir -p "$run"
    cp "$E2E_RUNDIR/Saba2.stl" "$E2E_RUNDIR/multirendertarget.fx" "$run/"
    e2e_start_viewer "$run"
    RENDER_WID="$(e2e_find_window "$RENDER_TITLE")" || e2e_fail "no main window"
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

render_still() {
    local wid="$1" file="$2" seconds="${3:-30}" i
    local previous="$E2E_TMP/still-previous.png"
    e2e_screenshot "$wid" "$previous"
    for i in $(seq $((seconds * 5 / 2))); do
        sleep 0.4
        e2e_screenshot "$wid" "$file"
        if [ "$(render__count "$previous" "$file" 0 || true)" = "0" ]; then
            return 0
        fi
        cp "$file" "$previous"
    done
    e2e_fail "the image did not settle within ${seconds}s"
}

render_keys() {
    local wid="$1" keys="$2" i
    for ((i = 0; i < ${#keys}; i++)); do
        e2e_press_key "$wid" "${keys:i:1}"
        sleep 0.3
    done
}
