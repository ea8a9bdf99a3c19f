#!/bin/sh
# mrtviewer [model.stl]: starts the installed viewer on a binary STL model, or on the sample
# model Saba2.stl when no model is named. The viewer reads its effect multirendertarget.fx (and
# the sample model) from its working folder, so it starts in the data folder PREFIX/share/mrtviewer;
# a relative model path is first made absolute against the caller's folder. Like the program's own
# command line, all arguments together are the model path, joined with single blanks.
set -e
self=$(readlink -f -- "$0")
prefix=$(dirname -- "$(dirname -- "$self")")
model="$*"
if [ -n "$model" ]; then
    case "$model" in
        /*) ;;
        *) model="$(pwd)/$model" ;;
    esac
fi
cd "$prefix/share/mrtviewer"
if [ -n "$model" ]; then
    exec "$prefix/lib/mrtviewer/mrtviewer" "$model"
fi
exec "$prefix/lib/mrtviewer/mrtviewer"
