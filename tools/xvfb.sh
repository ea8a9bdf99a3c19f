# The virtual X server of the tests and benchmarks, with Mesa's llvmpipe: source it from bash.
#   start_xvfb DIR   start Xvfb (1280x1024x24), its log in DIR/xvfb.log; sets XVFB_PID and
#                    exports DISPLAY and LIBGL_ALWAYS_SOFTWARE=1. Fails, printing the log, when
#                    the server does not come up within 10 s.
#   stop_xvfb        stops the server start_xvfb started, if any (for an EXIT trap).
# -displayfd lets the server take the first free display number and tell us which. -noreset: by
# default the server resets when its last client disconnects, and a client that connects during
# the reset is refused; the tests' polling tools connect and disconnect all the time, so without
# it the viewer's own connection fails now and then.
XVFB_PID=""
stop_xvfb() {
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
}
start_xvfb() {
    local fdfile="$1/xvfb.display" log="$1/xvfb.log" i
    : >"$fdfile"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fdfile" >"$log" 2>&1 &
    XVFB_PID=$!
    for i in $(seq 100); do
        if [ -s "$fdfile" ]; then
            export DISPLAY=":$(head -n1 "$fdfile")" LIBGL_ALWAYS_SOFTWARE=1
            return 0
        fi
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    cat "$log" >&2
    echo "Xvfb did not start" >&2
    return 1
}
