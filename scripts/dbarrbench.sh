#!/bin/sh
# The arrangement database's benchmark (tools/dbarrbench): the update (files present, files
# named ".ARR", stale entries) and Add All over working folders of 100, 1000 and 10000
# arrangement files (hard links to one file, in a temporary folder). Prints the median time
# of each operation and its time per file, then, last, the slowest operation at 10000 files
# (aim: at most 0.5 s) and how much the time per file grows from 100 files (aim: not at
# all). Not a test: the figures depend on the machine and its disk.
#
# With BENCH_CALLGRIND=1 it runs under valgrind's callgrind and prints the instructions of
# each operation per file of the folder instead (what the program computes, without the
# time the system takes for the files): a count that does not depend on the machine's load.
#
#   scripts/dbarrbench.sh [RUNS]      (default 5; builds first)
set -eu
cd "$(dirname "$0")/.."
runs=${1:-5}
. scripts/benchlib.sh
bench_build varudor40dbarrbench
bench=$(cd "$build/tools" && pwd)/varudor40dbarrbench
if [ "${BENCH_CALLGRIND:-0}" = 1 ]; then
    bench_make_work
    work=$bench_work
    (cd "$work" && valgrind --tool=callgrind --collect-atstart=no "$bench" "$runs" >/dev/null 2>&1)
    # One dump per operation and size, named "<files> files: <operation>".
    for dump in "$work"/callgrind.out.*.*; do
        awk -v runs="$runs" '/^desc: Trigger: Client Request: / { sub(/^desc: Trigger: Client Request: /, ""); name = $0 }
            /^summary: / { split(name, f, " "); printf "%s: %.1f M instructions, %.0f a file\n", name, $2 / runs / 1e6, $2 / runs / f[1] }' "$dump"
    done | sort -n >"$work/counts"
    cat "$work/counts"
    # The growth of the instructions a file, operation by operation, from the smallest folder
    # (the lines come sorted by the size of the folder).
    awk -F': ' '{ split($1, f, " "); op = $2; split($3, c, " "); per = c[4]
                  if (!(op in base)) base[op] = per
                  else if (per / base[op] > g) g = per / base[op] }
        END { printf "database: the instructions a file grow at most %.2fx from the smallest folder (aim: flat)\n", g }' "$work/counts"
    exit 0
fi
"$bench" "$runs" 2>/dev/null
