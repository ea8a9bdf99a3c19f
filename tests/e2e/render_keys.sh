#!/usr/bin/env bash
# The highlight keys on the sample model as ./run.sh shows it: w / s and d / a restyle the
# highlight, and a press of the opposite key brings the image back.
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/render_lib.sh"
e2e_start_xvfb
render_start_sample
wid="$RENDER_WID"
shots="$E2E_TMP/shots"
mkdir -p "$shots"

render_still "$wid" "$shots/start.png"

# w raises the specular power (the highlight changes); s brings it back exactly.
render_keys "$wid" "w"
render_still "$wid" "$shots/power.png"
changed="$(render_differing "$shots/start.png" "$shots/power.png")"
[ "$changed" -gt 2000 ] || e2e_fail "w changed only $changed pixels"
render_keys "$wid" "s"
render_still "$wid" "$shots/power-back.png"
changed="$(render_differing "$shots/start.png" "$shots/power-back.png")"
[ "$changed" -lt 50 ] || e2e_fail "s did not undo w ($changed pixels differ)"

# d lowers the specular factor (the highlight dims); a brings it back.
render_keys "$wid" "d"
render_still "$wid" "$shots/factor.png"
changed="$(render_differing "$shots/start.png" "$shots/factor.png")"
[ "$changed" -gt 2000 ] || e2e_fail "d changed only $changed pixels"
render_keys "$wid" "a"
render_still "$wid" "$shots/factor-back.png"
changed="$(render_differing "$shots/start.png" "$shots/factor-back.png")"
[ "$changed" -lt 50 ] || e2e_fail "a did not undo d ($changed pixels differ)"

e2e_close_window "$wid"
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_EXIT_STATUS"
echo "PASS"
