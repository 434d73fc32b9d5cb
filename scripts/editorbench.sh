#!/bin/sh
# Editors' open benchmark: the time from the command to the program, arrangement and global
# editors and the database editor (997 rows) shown, each against a plain window of the same
# size opened in the same main window, taken in turn in the same run
# (tools/editorbench/editorbench.cpp). Prints the medians and their ratio for each, the
# largest ratio last. Not a test: the figures depend on the machine.
#
#   scripts/editorbench.sh [RUNS]          (default 20 opens of each; builds first)
#   scripts/editorbench.sh --shots FOLDER  screenshots of the editors (every page, picks, focus,
#                                          open lists) in both languages into FOLDER, to
#                                          compare their look before and after a change, e.g.
#                                          with ImageMagick: compare -metric AE a.png b.png null:
#
# The windows run on a display of their own (no MIDI device is opened: the output is the
# tests' recording one). Without DISPLAY it runs its own Xvfb on :$BENCH_DISPLAY (default 98).
set -eu
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
if [ ! -d "$build" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target varudor40editorbench >/dev/null
bench=$(cd "$build/tests" && pwd)/varudor40editorbench

xvfb=""
cleanup() {
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
    display=":${BENCH_DISPLAY:-98}"
    Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY="$display"
    sleep 1
fi

if [ "${1:-}" = "--shots" ]; then
    folder=${2:?"--shots needs a folder"}
    mkdir -p "$folder"
    "$bench" shots "$folder" it 2>/dev/null
    "$bench" shots "$folder" en 2>/dev/null
    echo "screenshots in $folder"
    exit 0
fi
"$bench" bench "${1:-20}" 2>/dev/null
