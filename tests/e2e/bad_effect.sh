#!/usr/bin/env bash
# One row of the bad-effect table: the viewer started on a good model with a multirendertarget.fx
# that cannot be built. Every row ends the viewer by itself (never by a signal, never waiting for
# anything), with exit code 0, no message box, and one line on stderr that says why.
# Usage: bad_effect.sh ROW
source "$(dirname "$0")/e2e_lib.sh"
row="${1:?which row}"
e2e_start_xvfb
run="$E2E_TMP/run"
mkdir -p "$run"
e2e_write_model "$run/Saba2.stl"
effect="$run/multirendertarget.fx"
good="$E2E_SOURCE_DIR/shaders/multirendertarget.fx"
# Copies of the program's effect with one line changed that glslang crashes on.
crashing="$E2E_SOURCE_DIR/tests/fuzz/regressions/effect_build"

# Writes the good effect with a line added to ModelPS: python's $1 is the line's text.
add_to_model_ps() {
    python3 - "$good" "$effect" "$1" <<'PY'
import sys
text = open(sys.argv[1]).read()
anchor = "    float specular = 0.0;\n"
assert anchor in text, "ModelPS has no 'float specular' line any more"
line = eval(sys.argv[3])
open(sys.argv[2], "w").write(text.replace(anchor, anchor + line + "\n"))
PY
}

# Writes the good effect with one line changed: sed's s/$1/$2/, which must match.
edit_effect() {
    grep -q "$1" "$good" || e2e_fail "the effect has no '$1' any more: update row '$row'"
    sed "s/$1/$2/" "$good" >"$effect"
}

case "$row" in
unnamed_parameter)   # glslang's HLSL front end crashes (SIGSEGV in remapEntryPointIO)
    cp "$crashing/unnamed_parameter.fx" "$effect"
    line='the shader compiler stopped on this effect (signal 11) while compiling CompositePS' ;;
byte_address_return) # glslang crashes in handleAssign
    cp "$crashing/byte_address_return.fx" "$effect"
    line='the shader compiler stopped on this effect (signal 11) while compiling CompositePS' ;;
fifo)      mkfifo "$effect"; line='cannot read the effect file: it is a FIFO, not a regular file' ;;
device)    ln -s /dev/zero "$effect"; line='cannot read the effect file: it is a device, not a regular file' ;;
directory) mkdir "$effect"; line='cannot read the effect file: it is a directory, not a regular file' ;;
missing)   line='multirendertarget.fx: the effect file cannot be opened in the current directory' ;;
no_tech)   edit_effect '^technique10 tech$' 'technique10 other'
           line='multirendertarget.fx: the effect has no technique "tech"' ;;
no_pass)   # "tech" with its first pass only
    python3 - "$good" "$effect" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
start = text.index("technique10 tech")
first = text.index("pass p0", start)
second = text.index("pass", first + 4)
open(sys.argv[2], "w").write(text[:second] + "}\n")
PY
    line='multirendertarget.fx: the effect has no pass 1 of technique "tech"' ;;
nested_ifs)   # SPIRV-Cross once recursed through the 8 MiB stack; shader model 4 nests 64 deep
    add_to_model_ps '"if (diffuse > 0.001) {" * 4000 + " specular += 0.0; " + "}" * 4000'
    line="'ModelPS' nests flow control 4000 deep: shader model 4 allows 64" ;;
nested_fors)  # the same with loops
    add_to_model_ps '"for (int i = 0; i < 2; ++i) {" * 2000 + " specular += 0.0; " + "}" * 2000'
    line="'ModelPS' nests flow control 2000 deep: shader model 4 allows 64" ;;
large_local_array) # a million registers' worth of local array: Mesa once compiled it for minutes
    add_to_model_ps '"    float4 big[1000000]; big[(int)(diffuse * 999999.0)] = float4(1, 1, 1, 1); specular += big[7].x;"'
    line="'ModelPS' needs 1000000 temporary registers for its arrays: shader model 4 allows 4096" ;;
macro_doubling) # 2^24 copies of a statement: the compiler process runs out of its memory bound
    add_to_model_ps '"".join("#define M%d(x) M%d(x) M%d(x)\n" % (k, k - 1, k - 1) for k in range(1, 25)) + "    M24(specular += 0.0;)"'
    sed -i '1i #define M0(x) x' "$effect"
    line='the shader compiler stopped on this effect (out of memory) while preprocessing it' ;;
nested_macro_calls) # 10,000 nested calls of a macro: the same bound
    add_to_model_ps '"#define F(x) (x)\n    specular += " + "F(" * 10000 + "0.0" + ")" * 10000 + ";"'
    line='the shader compiler stopped on this effect (out of memory) while preprocessing it' ;;
stopped_compiler) # the compiler process stopped (SIGSTOP) before the effect's build
    cp "$good" "$effect"
    line='the shader compiler did not finish within 10 s while preprocessing it' ;;
closed_streams) # started with stdout and stderr closed: the error line must not reach the
    # descriptors the X connection or the compiler's socket would then take
    edit_effect '^technique10 tech$' 'technique10 other'
    closed='>&- 2>&-' ;;
closed_all_streams) # stdin closed too
    edit_effect '^technique10 tech$' 'technique10 other'
    closed='<&- >&- 2>&-' ;;
killed_viewer)  # the viewer killed (SIGKILL) while the compiler process works on a slow effect
    add_to_model_ps '"if (diffuse > 0.001) {" * 20000 + " specular += 0.0; " + "}" * 20000' ;;
terminated_viewer) # the same with SIGTERM
    add_to_model_ps '"if (diffuse > 0.001) {" * 20000 + " specular += 0.0; " + "}" * 20000' ;;
nested_loop_compile) # 2 x 20 nested two-turn loops: Mesa's compile of them takes minutes, in
    # the viewer; the driver's deadline ends it (the shader cache off: a cached compile is quick)
    add_to_model_ps '("".join("    for (int i%d = 0; i%d < 2; ++i%d) {\n" % (k, k, k) for k in range(20)) + "    specular += 0.001;\n" + "    }\n" * 20) * 2'
    export MESA_SHADER_CACHE_DISABLE=true
    line="the GL driver did not finish compiling the effect's shaders within 10 s" ;;
huge_switch) # a switch of 30,000 cases: glslang takes a minute; the compiler's deadline ends it
    add_to_model_ps '"    switch ((int)(diffuse * 30000.0)) {\n" + "".join("    case %d: specular += %d.0; break;\n" % (i, i % 7) for i in range(30000)) + "    default: break; }"'
    line='the shader compiler did not finish within 10 s' ;;
many_uniforms) # 100,000 uniforms: the parser's name checks are hashed, and the constant buffer
    # is past what shader model 4 holds
    python3 -c 'import sys; sys.stdout.write("".join("float u%d;\n" % i for i in range(100000)))' >"$effect"
    cat "$good" >>"$effect"
    line="reads the constant buffer '\$Global' of 25011 or more 16-byte elements: shader model 4 allows 4096" ;;
many_techniques) # 100,000 techniques, each with a pass that names no shader
    cp "$good" "$effect"
    python3 -c 'import sys; sys.stdout.write("".join("technique10 x%d { pass p0 { SetVertexShader(NULL); SetGeometryShader(NULL); SetPixelShader(NULL); } }\n" % i for i in range(100000)))' >>"$effect"
    line="pass 'p0' sets no vertex shader" ;;
many_entry_points) # 2,000 pixel shaders, each in a technique of its own, compiled in one job
    # from one parse (each entry point once parsed the whole text again); "tech" renamed
    sed 's/^technique10 tech$/technique10 other/' "$good" >"$effect"
    python3 -c 'import sys; sys.stdout.write("".join("float4 EP%d(QuadVaryings v) : SV_Target { return float4(%d, 0, 0, 1); }\ntechnique10 t%d { pass p0 { SetVertexShader(CompileShader(vs_4_0, QuadVS())); SetGeometryShader(NULL); SetPixelShader(CompileShader(ps_4_0, EP%d())); } }\n" % (i, i, i, i) for i in range(2000)))' >>"$effect"
    line='multirendertarget.fx: the effect has no technique "tech"' ;;
hung_frame) # ModelPS loops for ever (its break never comes): the frame never finishes, and the
    # device is given up as a hung GPU's is; the window stays, and closing it ends the viewer
    add_to_model_ps '"    for (int i = 0; i < 1000000000; ++i) { specular += 1e-9; if (specular < -1.0) break; }"'
    line='the device is removed (DXGI_ERROR_DEVICE_HUNG)' ;;
*) e2e_fail "no row '$row'" ;;
esac

# A process that is gone or a zombie (ended, waiting to be reaped) has ended.
ended() {
    local state
    state="$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" || return 0
    [ -z "$state" ] || [ "$state" = Z ]
}

# The viewer's compiler process: its only child, forked first thing in main.
compiler_of() {
    local i pid
    for i in $(seq 500); do
        pid="$(pgrep -P "$1" | head -n1)" && [ -n "$pid" ] && { echo "$pid"; return 0; }
        sleep 0.01
    done
    return 1
}

if [ "$row" = killed_viewer ] || [ "$row" = terminated_viewer ]; then
    e2e_start_viewer "$run"
    compiler="$(compiler_of "$E2E_VIEWER_PID")" || e2e_fail "no compiler process"
    sleep 3  # into the build, which takes glslang far longer (and is bounded at 10 s)
    ended "$compiler" && e2e_fail "the compiler process ended before the viewer was killed"
    kill "-$([ "$row" = killed_viewer ] && echo KILL || echo TERM)" "$E2E_VIEWER_PID"
    for i in $(seq 50); do ended "$compiler" && break; sleep 0.1; done
    ended "$compiler" || e2e_fail "the compiler process outlived the viewer by 5 s"
    echo "PASS ($row: the compiler process ended with the viewer)"
    exit 0
fi

if [ "$row" = hung_frame ]; then
    e2e_start_viewer "$run"
    main="$(e2e_find_window "マルチレンダーターゲットサンプルプログラム" 30)" || e2e_fail "no main window"
    for i in $(seq 100); do grep -qF -- "$line" "$run/viewer.err" && break; sleep 0.1; done
    grep -qF -- "$line" "$run/viewer.err" || e2e_fail "stderr does not say, 10 s after the window: $line"
    e2e_close_window "$main"
    e2e_wait_exit 10
    e2e_expect_eq "exit status" 0 "$E2E_EXIT_STATUS"
    echo "PASS ($row: $line; closed with 0)"
    exit 0
fi

# A larger model keeps the viewer reading while the test stops its compiler process.
[ "$row" = stopped_compiler ] && e2e_write_model "$run/Saba2.stl" 10 300
if [ -n "${closed:-}" ]; then
    # Nothing to read the line from: the viewer must still end by itself.
    E2E_VIEWER_DIR="$run"
    (cd "$run" && eval "exec \"\$E2E_VIEWER\" $closed") &
    E2E_VIEWER_PID=$!
    e2e_wait_exit
    e2e_expect_eq "exit status" 0 "$E2E_EXIT_STATUS"
    echo "PASS ($row: ended by itself)"
    exit 0
fi
e2e_start_viewer "$run"
if [ "$row" = stopped_compiler ]; then
    compiler="$(compiler_of "$E2E_VIEWER_PID")" || e2e_fail "no compiler process"
    kill -STOP "$compiler"
fi
e2e_wait_exit  # a FIFO that blocked the open, or a message box, would keep it waiting
e2e_expect_eq "exit status" 0 "$E2E_EXIT_STATUS"
e2e_window_exists "STLファイルエラー" && e2e_fail "a message box was shown"
grep -qF -- "$line" "$run/viewer.err" || e2e_fail "stderr does not say: $line"
case "$row" in
fifo)   [ -p "$effect" ] || e2e_fail "the FIFO is gone" ;;
device) [ -c /dev/zero ] || e2e_fail "/dev/zero is gone" ;;
esac
echo "PASS ($row: $line)"
