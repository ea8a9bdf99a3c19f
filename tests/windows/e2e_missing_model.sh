#!/usr/bin/env bash
# mrtviewer.exe under Wine without its model: the message box captioned "STLファイルエラー"
# appears before any main window, and once it is dismissed the program ends with -1: 255 as
# Wine hands it to the shell, 0xffffffff as a debugger sees it. The box's text draws in glyphs
# (a Japanese font is installed), not in empty squares. With WINDOWS_MANIFEST_CODE_PAGE=1 the
# same under C.UTF-8, where only the manifest's activeCodePage makes the code page 932 that
# turns the caption's bytes into "STLファイルエラー".
source "$(dirname "$0")/e2e_wine_lib.sh"
: "${WINDOWS_DEBUG_OUTPUT:?WINDOWS_DEBUG_OUTPUT must name debug_output.exe}"
e2e_start_xvfb
run="$E2E_TMP/run"
wine_make_rundir "$run"  # no Saba2.stl

# The box's first line of text, once drawn, has the shapes of its characters.
check_box_glyphs() {
    local i shot="$E2E_TMP/box.png"
    for i in $(seq 50); do
        e2e_screenshot "$1" "$shot"
        python3 "$E2E_SOURCE_DIR/tests/windows/glyph_check.py" "$shot" 10 >"$E2E_TMP/glyphs.txt" 2>&1 \
            && { cat "$E2E_TMP/glyphs.txt"; return 0; }
        sleep 0.2
    done
    cat "$E2E_TMP/glyphs.txt" >&2
    e2e_fail "the message box's text does not draw glyphs"
}

# Starts the viewer (under the debugger when asked), dismisses its box and waits for its end.
run_without_model() {
    wine_start_viewer "$run" "$@"
    local box
    box="$(e2e_find_window "STLファイルエラー" 60)" || e2e_fail "no message box"
    # Under C.UTF-8 (WINDOWS_MANIFEST_CODE_PAGE) Wine picks no Japanese font for the box, as it
    # would under ja_JP: the text's glyphs are the ja_JP run's check, the caption this one's.
    [ -n "${WINDOWS_MANIFEST_CODE_PAGE:-}" ] || check_box_glyphs "$box"
    if e2e_window_exists "マルチレンダーターゲットサンプルプログラム"; then
        e2e_fail "the main window exists while the message box is up"
    fi
    e2e_dismiss_box "$box"
    e2e_wait_exit 30
    if e2e_window_exists "マルチレンダーターゲットサンプルプログラム"; then
        e2e_fail "a main window appeared after the box"
    fi
}

run_without_model mrtviewer.exe
e2e_expect_eq "exit status" 255 "$E2E_EXIT_STATUS"

run_without_model "$WINDOWS_DEBUG_OUTPUT" debug_strings.bin mrtviewer.exe
e2e_expect_eq "exit code" "exit code 0xffffffff" "$(tr -d '\r' <"$run/viewer.out")"
e2e_expect_eq "debug output" 0 "$(stat -c %s "$run/debug_strings.bin")"
wine_wait_server
echo "PASS"
