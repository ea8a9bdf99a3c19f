#!/usr/bin/env bash
# The sample model as ./run.sh shows it, then the view controls as a user sees them: a drag
# turns the model, the wheel brings it closer, q fades the model to the background and back,
# and closing the window ends the viewer with 0.
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/render_lib.sh"
render_start_sample
wid="$RENDER_WID"
shots="$RENDER_SHOTS"

render_still "$wid" "$shots/start.png"
# The model fills the middle; the corners show the clear colour.
shown="$(render_model_pixels "$shots/start.png")"
[ "$shown" -gt 40000 ] || e2e_fail "only $shown model pixels at start"
for corner in 0,0 799,0 0,799 799,799; do
    colour="$(convert "$shots/start.png" -format "%[pixel:p{$corner}]" info:)"
    case "$colour" in
        "srgb(51,51,51)"|"srgb(20%,20%,20%)"|"gray(51)"|"grey20"|"gray20") ;;
        *) e2e_fail "corner $corner is $colour, not the clear colour" ;;
    esac
done

# At rest the frames repeat the settled picture: they are presented, but not drawn again.
read -r presents drawn < <(render_counts) || e2e_fail "the viewer wrote no counts of its presents"
render__wait_frames "$wid" 30 60 || e2e_fail "the viewer stopped presenting at rest"
read -r presentsAfter drawnAfter < <(render_counts)
[ "$drawnAfter" -eq "$drawn" ] \
    || e2e_fail "at rest $((drawnAfter - drawn)) of $((presentsAfter - presents)) frames were drawn again"

# A drag to the right turns the model: the image changes, and by a lot.
e2e_drag "$wid" 300 400 450 400
render_still "$wid" "$shots/dragged.png"
changed="$(render_differing "$shots/start.png" "$shots/dragged.png")"
[ "$changed" -gt 20000 ] || e2e_fail "a drag changed only $changed pixels"
read -r _ drawnAfterDrag < <(render_counts)
[ "$drawnAfterDrag" -gt "$drawnAfter" ] || e2e_fail "the drag was not drawn"

# Wheel forward: the camera comes closer and the model covers more of the window.
before="$(render_model_pixels "$shots/dragged.png")"
e2e_wheel "$wid" 5
render_still "$wid" "$shots/closer.png"
after="$(render_model_pixels "$shots/closer.png")"
[ "$after" -gt $((before * 5 / 4)) ] || e2e_fail "wheel forward: $before -> $after model pixels"

# q fades the model out to the bare background, a second q brings it back.
render_keys "$wid" "q"
render_still "$wid" "$shots/faded.png"
left="$(render_model_pixels "$shots/faded.png")"
[ "$left" -eq 0 ] || e2e_fail "after q $left pixels still differ from the background"
render_keys "$wid" "q"
render_still "$wid" "$shots/unfaded.png"
changed="$(render_differing "$shots/closer.png" "$shots/unfaded.png")"
[ "$changed" -lt 50 ] || e2e_fail "the second q did not bring the model back ($changed pixels differ)"

e2e_close_window "$wid"
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_EXIT_STATUS"
echo "PASS"
