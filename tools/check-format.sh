#!/usr/bin/env bash
# Checks that every tracked C and C++ file (.h, .cpp, .c) is formatted as .clang-format says.
#   tools/check-format.sh          check: names each file that differs, fails when any does
#   tools/check-format.sh --fix    format those files in place
# The formatter is clang-format 14 (Debian 12's; tools/install-deps.sh --test installs it): other
# versions break some lines differently, so they are refused rather than trusted. CLANG_FORMAT
# names another binary of version 14. The files are git's list of tracked files, so the tree must
# be a git work tree.
# Exit status: 0 formatted (or fixed), 1 some file is not formatted, 2 wrong use, 77 no clang-format
# 14 or no git work tree (CTest's test format_check counts 77 as skipped).
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
case "${1:-}" in
"") ;;
--fix) fix=1 ;;
*)
    echo "usage: $0 [--fix]" >&2
    exit 2
    ;;
esac

formatter="${CLANG_FORMAT:-}"
if [ -z "$formatter" ]; then
    for candidate in clang-format-14 clang-format; do
        if command -v "$candidate" >/dev/null; then
            formatter="$candidate"
            break
        fi
    done
fi
if [ -z "$formatter" ] || ! command -v "$formatter" >/dev/null; then
    echo "check-format: no clang-format found (tools/install-deps.sh --test installs it)" >&2
    exit 77
fi
# "Debian clang-format version 14.0.6", "clang-format version 14.0.0 (...)"
version="$("$formatter" --version)"
major="$(sed -n 's/.*clang-format version \([0-9][0-9]*\)\..*/\1/p' <<<"$version")"
if [ "$major" != 14 ]; then
    echo "check-format: $formatter is not clang-format 14 ($version)" >&2
    exit 77
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "check-format: $(pwd) is not a git work tree: the tracked files are the ones checked" >&2
    exit 77
fi

# Every tracked C and C++ file; the tree holds no third-party or generated sources.
mapfile -d '' files < <(git ls-files -z -- '*.h' '*.cpp' '*.c')
if [ ${#files[@]} -eq 0 ]; then
    echo "check-format: git lists no .h, .cpp or .c file" >&2
    exit 1
fi

# A .clang-format that clang-format cannot read fails every file alike: say so once.
if ! config_error="$("$formatter" --style=file --dump-config "${files[0]}" 2>&1 >/dev/null)"; then
    echo "$config_error" >&2
    echo "check-format: $formatter cannot read .clang-format" >&2
    exit 1
fi

if [ "$fix" -eq 1 ]; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" "$formatter" -i --style=file
    echo "check-format: formatted ${#files[@]} files with $formatter"
    exit 0
fi

# One file per run, side by side: --dry-run --Werror fails a file that would change, and only
# its name is printed (an unformatted tree would give thousands of lines of differences;
# clang-format --dry-run FILE shows them for one file).
unformatted="$(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$(nproc)" sh -c \
    '"$0" --dry-run --Werror --style=file "$1" 2>/dev/null || printf "%s\n" "$1"' "$formatter" |
    sort)"
if [ -n "$unformatted" ]; then
    echo "$unformatted"
    echo "check-format: $(wc -l <<<"$unformatted") of ${#files[@]} files are not formatted" \
        "(tools/check-format.sh --fix formats them)" >&2
    exit 1
fi
echo "check-format: all ${#files[@]} files are formatted as .clang-format says"
