#!/bin/sh
# Drag benchmark: how long after the last step of a fast control the instrument holds the
# value shown. The program runs with a driver and a JACK receiver of its own
# (tools/dragbench/dragbench.cpp) that record every byte as it arrives; the driver drags the
# global window's Master Tune slider with the mouse, then steps a program editor slider with
# the arrow keys, each every 2 ms for a second. It prints one line per control and, as its
# last line,
#   lag_ms=N bytes=B last_ok=yes|no
# the longer of the two times from the last step to the last byte at the receiver, the bytes
# received, and whether the last message of each held the value shown. Not a test: the
# figures depend on the machine. The goal is lag_ms under 300.
#
#   scripts/dragbench.sh             (builds first)
#
# It starts its own JACK server (the dummy driver, 48 kHz, 1024 frames a period) and, without
# DISPLAY, its own Xvfb on :$BENCH_DISPLAY (default 98). BENCH_LOG=FILE keeps what the
# program writes to its error output. A run that has not ended after a minute is stopped.
set -eu
cd "$(dirname "$0")/.."
. scripts/benchlib.sh
bench_build varudor40dragbench varudor40benchsettings varudor40builtingen
bench_make_work
work=$bench_work
bench_display 98
bench_jack_server v40dragbench

# A working folder with the built-in files and settings, so no question is asked; no MIDI
# device is saved: the driver chooses its receiver.
bench_program_folder
program=$(cd "$build/tools" && pwd)/varudor40dragbench
(cd "$work" && exec timeout 60 "$program" 2>"${BENCH_LOG:-/dev/null}" 9>&-)
