#!/bin/sh
# Keyboard benchmark: how long after a mouse press on a key of the on-screen keyboard its
# Note On reaches the instrument's port. The program runs with a driver and a JACK receiver of
# its own (tools/keybench/keybench.cpp) that records every event as it arrives; the driver
# opens the keyboard window and presses keys with the mouse at random moments, 60 presses, on
# a JACK server with a period of 1024 frames and then on one of 128 frames (48 kHz: 21.3 ms
# and 2.67 ms). It prints each run's figures and, as its last line,
#   press_to_port_ms_1024=N press_to_port_ms_128=M
# the medians of the two runs. Not a test: the figures depend on the machine. The goal is
# each within one period on a quiet machine.
#
#   scripts/keybench.sh             (builds first)
#
# It starts its own JACK servers (the dummy driver) one after the other and, without DISPLAY,
# its own Xvfb on :$BENCH_DISPLAY (default 97). BENCH_LOG=FILE keeps what the program writes
# to its error output. A run that has not ended after a minute is stopped.
set -eu
cd "$(dirname "$0")/.."
. scripts/benchlib.sh
bench_build varudor40keybench varudor40benchsettings varudor40builtingen
bench_make_work
work=$bench_work
bench_display 97

# A working folder with the built-in files and settings, so no question is asked; no MIDI
# device is saved: the driver chooses its receiver.
bench_program_folder
program=$(cd "$build/tools" && pwd)/varudor40keybench

medians=""
for period in 1024 128; do
    bench_jack_server v40keybench "$period"
    echo "period of $period frames:"
    out=$( (cd "$work" && exec timeout 60 "$program" 2>>"${BENCH_LOG:-/dev/null}" 9>&-) ) || true
    echo "$out" | sed '$d'
    median=$(echo "$out" | sed -n 's/^press_to_port_ms=\([^ ]*\).*/\1/p' | tail -n 1)
    medians="$medians press_to_port_ms_$period=${median:--1}"
    bench_jack_stop
done
echo "${medians# }"
