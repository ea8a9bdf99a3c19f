#!/usr/bin/env bash
# Runs a Windows program under Wine: windows-wine.sh PROGRAM.exe [ARG...]
#                  windows-wine.sh --report PROGRAM.exe [ARG...]
#                      (as the first form, and a program that ends with a status other than 0
#                      gets one line on stderr with the status and its run time: a test that
#                      fails before it prints anything still says how it ended)
# and looks after the prefix's Wine session (its server and the Windows services it starts):
#                  windows-wine.sh --prepare  (makes the prefix when it is not there yet)
#                  windows-wine.sh --serve    (makes it, waits for a session still running, and
#                                              starts one that stays up until --stop, for many
#                                              programs one after another)
#                  windows-wine.sh --stop     (ends that session and waits for its end)
#                  windows-wine.sh --wait     (waits until every program of the prefix has ended)
# Debian's Wine ends a session the moment its last program ends, and takes a few seconds to do
# it: a program that starts meanwhile joins the dying session and can fail at once, with or
# without a word. Tests that start programs in quick succession run them in a session that
# --serve keeps up; otherwise wait for the last session's end (--wait) before the next program.
# The prefix is $WINEPREFIX (made on first use, without Mono or Gecko); messages of Wine itself
# are off unless WINEDEBUG says otherwise.
# WINDOWS_JAPANESE_LOCALE=DIR runs the program under ja_JP.UTF-8, generated into DIR when it is
# not there yet: Wine takes the program's ANSI code page from the locale, and the viewer's texts
# are code page 932.
set -euo pipefail
locale_env=()
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix}"
export WINEPREFIX WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers (the programs need neither .NET nor HTML), and no menu entries
# written into the user's desktop settings.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}"
# Debian's wine script warns about a missing 32-bit Wine; the 64-bit loader needs none.
loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader="$(command -v wine64 || command -v wine)"
server="${loader%/*}/wineserver"
[ -x "$server" ] || server="$(command -v wineserver)"

# Says what failed with the end of the log that tells why, and ends with the status.
fail_with_log() {  # STATUS WHAT LOG
    echo "windows-wine.sh: $2 (status $1):" >&2
    tail -n 20 "$3" >&2
    exit "$1"
}

# The prefix is made once, whole, before any program runs in it (tests start in parallel).
prepare_prefix() {
    [ -f "$WINEPREFIX/.mrtviewer-ready" ] && return 0
    mkdir -p "$WINEPREFIX"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.mrtviewer-ready" ]; then
            local log="$WINEPREFIX/.mrtviewer-init.log" status=0
            "$loader" wineboot --init >"$log" 2>&1 || status=$?
            if [ "$status" != 0 ]; then
                # Now and then a fresh prefix's first boot fails half-way ("could not load
                # kernel32.dll", status 53) and leaves a prefix that never boots: the prefix is
                # made again from nothing, once.
                echo "windows-wine.sh: making the Wine prefix failed (status $status); once more from an empty prefix: $(tail -n 1 "$log")" >&2
                "$server" -k 2>/dev/null || true
                "$server" -w 2>/dev/null || true
                find "$WINEPREFIX" -mindepth 1 -maxdepth 1 ! -name .mrtviewer-init.lock -exec rm -rf {} +
                "$loader" wineboot --init >"$log" 2>&1 || fail_with_log $? "making the Wine prefix $WINEPREFIX failed" "$log"
            fi
            "$server" -w
            touch "$WINEPREFIX/.mrtviewer-ready"
        fi
    ) 9>"$WINEPREFIX/.mrtviewer-init.lock"
}

case "${1:-}" in
    --wait) exec "$server" -w ;;
    --prepare) prepare_prefix; exit 0 ;;
    # -p without a number: the server stays until it is told to go (Debian's wrapper passes
    # -p0 first; the last one counts). It puts itself in the background once it listens, with
    # its output in a log of the prefix's: whoever reads ours (CTest) must not wait for it.
    --serve)
        prepare_prefix
        "$server" -w
        log="$WINEPREFIX/.mrtviewer-server.log"
        "$server" -p </dev/null >"$log" 2>&1 || fail_with_log $? "the Wine server for $WINEPREFIX did not start" "$log"
        # The session's services start with its first program and stay with the session,
        # holding that program's output open: start them here, on the log, and not with the
        # first test, whose output pipe CTest would wait on until the end.
        "$loader" wineboot </dev/null >>"$log" 2>&1 || fail_with_log $? "starting the Wine session for $WINEPREFIX failed" "$log"
        exit 0 ;;
    --stop) "$server" -k 2>/dev/null || true; exec "$server" -w ;;
esac
report=0
if [ "${1:-}" = "--report" ]; then
    report=1
    shift
fi

if [ -n "${WINDOWS_JAPANESE_LOCALE:-}" ]; then
    dir="$WINDOWS_JAPANESE_LOCALE"
    if [ ! -d "$dir/ja_JP.UTF-8" ]; then
        mkdir -p "$dir"
        # Into a scratch name first: a concurrent run sees the locale whole or not at all.
        scratch="$(mktemp -d "$dir/.ja_JP.XXXXXX")"
        localedef -i ja_JP -f UTF-8 "$scratch/ja_JP.UTF-8" \
            || { echo "windows-wine.sh: cannot generate ja_JP.UTF-8 (Debian's locales package)" >&2; exit 125; }
        mv -T "$scratch/ja_JP.UTF-8" "$dir/ja_JP.UTF-8" 2>/dev/null || true
        rm -rf "$scratch"
    fi
    # Through env: bash itself would try (and fail) to switch to a locale set in its variables.
    locale_env=(env LOCPATH="$dir" LC_ALL=ja_JP.UTF-8)
fi

prepare_prefix
if [ "$report" = 0 ]; then
    exec "${locale_env[@]}" "$loader" "$@"
fi
started=${EPOCHREALTIME/[.,]/}
status=0
"${locale_env[@]}" "$loader" "$@" || status=$?
ms=$(( (${EPOCHREALTIME/[.,]/} - started) / 1000 ))
# Under a heavy load Wine's loader now and then ends with status 1 within a few milliseconds,
# saying nothing: far too soon for any program to have started (a test program's run takes a
# tenth of a second and more). That is Wine not starting, not the program failing: said, and
# started once more.
if [ "$status" = 1 ] && [ "$ms" -lt 20 ]; then
    printf 'windows-wine.sh: Wine ended with status 1 after %d ms, before %s could start; once more\n' \
        "$ms" "${1##*/}" >&2
    started=${EPOCHREALTIME/[.,]/}
    status=0
    "${locale_env[@]}" "$loader" "$@" || status=$?
    ms=$(( (${EPOCHREALTIME/[.,]/} - started) / 1000 ))
fi
if [ "$status" != 0 ]; then
    printf 'windows-wine.sh: %s ended with status %d after %d ms\n' "${1##*/}" "$status" "$ms" >&2
fi
exit "$status"
