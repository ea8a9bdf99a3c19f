#!/usr/bin/env bash
# The highlight keys on the sample model as ./run.sh shows it: w / s and d / a restyle the
# highlight, and a press of the opposite key brings the image back.
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/render_lib.sh"
render_start_sample
wid="$RENDER_WID"
shots="$RENDER_SHOTS"

render_still "$wid" "$shots/start.png"

# KEY changes the highlight (more than 2000 pixels), and UNDO brings the image back exactly.
expect_key_and_undo() {
    local key="$1" undo="$2" changed
    render_keys "$wid" "$key"
    render_still "$wid" "$shots/$key.png"
    changed="$(render_differing "$shots/start.png" "$shots/$key.png")"
    [ "$changed" -gt 2000 ] || e2e_fail "$key changed only $changed pixels"
    render_keys "$wid" "$undo"
    render_still "$wid" "$shots/$key-back.png"
    changed="$(render_differing "$shots/start.png" "$shots/$key-back.png")"
    [ "$changed" -lt 50 ] || e2e_fail "$undo did not undo $key ($changed pixels differ)"
}

expect_key_and_undo w s  # the specular power up, and down again
expect_key_and_undo d a  # the specular factor down, and up again

e2e_close_window "$wid"
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_EXIT_STATUS"
echo "PASS"
