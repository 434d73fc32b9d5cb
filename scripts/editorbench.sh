#!/bin/sh
# Editors' open benchmark: the time from the command to the program, arrangement and global
# editors and the database editor (997 rows) shown, each against a plain window of the same
# size and place opened in the same main window, taken in turn in the same run
# (tools/editorbench/editorbench.cpp). Prints the medians and their ratio for each, the
# largest ratio last. Not a test: the figures depend on the machine.
#
#   scripts/editorbench.sh [RUNS]          (default 20 opens of each; builds first)
#   scripts/editorbench.sh --shots FOLDER  screenshots of the editors (every page, picks, focus,
#                                          open lists) in both languages into FOLDER, to
#                                          compare their look before and after a change, e.g.
#                                          with ImageMagick: compare -metric AE a.png b.png null:
#   scripts/editorbench.sh --callgrind     the instructions of one open of each editor and of
#                                          the plain window of its size, counted by valgrind's
#                                          callgrind (slow), and their ratio
#
# The windows run on a display of their own (no MIDI device is opened: the output is the
# tests' recording one). Without DISPLAY it runs its own Xvfb on :$BENCH_DISPLAY (default 98).
set -eu
cd "$(dirname "$0")/.."
. scripts/benchlib.sh
bench_build varudor40editorbench
bench=$(cd "$build/tests" && pwd)/varudor40editorbench
bench_display 98

if [ "${1:-}" = "--shots" ]; then
    folder=${2:?"--shots needs a folder"}
    mkdir -p "$folder"
    "$bench" shots "$folder" it 2>/dev/null
    "$bench" shots "$folder" en 2>/dev/null
    echo "screenshots in $folder"
    exit 0
fi
if [ "${1:-}" = "--callgrind" ]; then
    bench_make_work
    out=$bench_work
    for editor in 0 1 2 3; do
        name=$(valgrind --tool=callgrind --callgrind-out-file="$out/cg.$editor" --collect-atstart=no \
            --toggle-collect='*ProfiledEditorOpen*' --toggle-collect='*ProfiledPlainOpen*' \
            "$bench" profile "$editor" 2>/dev/null)
        callgrind_annotate --inclusive=yes --threshold=100 "$out/cg.$editor" 2>/dev/null |
            awk -v name="$name" '
                { gsub(",", "", $1) }
                /ProfiledEditorOpen/ && !e { e = $1 }
                /ProfiledPlainOpen/ && !p { p = $1 }
                END { printf "%-27s %6.1f M instructions, plain window %5.1f M: ratio %5.2f\n",
                             name, e / 1e6, p / 1e6, e / p }'
    done
    exit 0
fi
"$bench" bench "${1:-20}" 2>/dev/null
