#!/bin/sh
# The message monitor's benchmark: how long the window's event loop stalls when messages are
# sent with the monitor open (tools/monitorbench): a 90 KB, a 12 KB and a 1 MB dump, eight
# selects appended to a full text, a note. Each is sent RUNS times from the event loop; the
# stall is the longest gap between two beats of a heartbeat timer until the monitor has
# shown it, in the window thread's processor time (and on the clock, for comparison). Prints
# the median of each case and, last, the longest of those medians (aim: at most 8 ms). Not a
# test: the figures depend on the machine. Runs headless (the offscreen platform).
#
# With BENCH_CALLGRIND=1 it runs under valgrind's callgrind and prints, for each case, the
# instructions of one send and of the paint that shows it: a count that does not depend on
# what else the machine is doing.
#
#   scripts/monitorbench.sh [RUNS]      (default 15; builds first)
set -eu
cd "$(dirname "$0")/.."
runs=${1:-15}
. scripts/benchlib.sh
bench_build varudor40monitorbench
bench=$(cd "$build/tools" && pwd)/varudor40monitorbench
if [ "${BENCH_CALLGRIND:-0}" = 1 ]; then
    bench_make_work
    work=$bench_work
    (cd "$work" && QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --collect-atstart=no "$bench" "$runs" >/dev/null 2>&1)
    # One dump per case, named after it: its total over the runs.
    for dump in "$work"/callgrind.out.*.*; do
        awk -v runs="$runs" '/^desc: Trigger: Client Request: / { sub(/^desc: Trigger: Client Request: /, ""); name = $0 }
            /^summary: / { printf "%s: %.1f M instructions a send\n", name, $2 / runs / 1e6 }' "$dump"
    done | sort -t: -k2 -n >"$work/counts"
    cat "$work/counts"
    tail -n 1 "$work/counts" | sed 's/^\(.*\): \(.*\) M instructions a send$/monitor: at most \2 M instructions a send (\1)/'
    exit 0
fi
QT_QPA_PLATFORM=offscreen "$bench" "$runs" 2>/dev/null
