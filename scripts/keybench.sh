#!/bin/sh
# Keyboard benchmark: how long after a mouse press on a key of the on-screen keyboard its
# Note On reaches the instrument's port. The program runs with a driver and a JACK receiver of
# its own (tools/keybench/keybench.cpp) that records every event as it arrives; the driver
# opens the keyboard window and presses keys with the mouse at random moments, 60 presses, and
# then sends a bank of a new arrangement window (12,002 bytes, 3.84 s on the wire) and taps a
# key every 500 ms meanwhile and after it; on a JACK server with a period of 1024 frames and
# then on one of 128 frames (48 kHz: 21.3 ms and 2.67 ms). It prints each run's figures, then
# for each run whether its medians are within one period, and as its last line
#   press_to_port_ms_1024=N press_to_port_ms_128=M taps_after_bank_ms_1024=A taps_after_bank_ms_128=B
# the median times from a press to its Note On at the port: of the presses of each run, and
# of the taps pressed a second or more after the bank had left (a lag that outlasts the bank
# shows there, by seconds). Not a test: the figures depend on the machine. The goal is each
# within one period on a quiet machine.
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
taps=""
verdicts=""
for period in 1024 128; do
    bench_jack_server v40keybench "$period"
    echo "period of $period frames:"
    out=$( (cd "$work" && exec timeout 60 "$program" 2>>"${BENCH_LOG:-/dev/null}" 9>&-) ) || true
    echo "$out" | sed '$d'
    last=$(echo "$out" | grep '^press_to_port_ms=' | tail -n 1)
    median=$(echo "$last" | sed -n 's/^press_to_port_ms=\([^ ]*\).*/\1/p')
    tap=$(echo "$last" | sed -n 's/.*taps_after_bank_ms=\([^ ]*\).*/\1/p')
    tapmax=$(echo "$last" | sed -n 's/.*taps_after_bank_max_ms=\([^ ]*\).*/\1/p')
    medians="$medians press_to_port_ms_$period=${median:--1}"
    taps="$taps taps_after_bank_ms_$period=${tap:--1}"
    # One period at 48 kHz, in ms; a figure of -1 was not measured.
    verdicts="$verdicts$(awk -v p="$period" -v m="${median:--1}" -v t="${tap:--1}" -v x="${tapmax:--1}" 'BEGIN {
        period = p / 48
        printf "period of %d frames (%.2f ms): presses %s, taps after the bank %s (longest %s ms)\n", p, period,
            (m >= 0 && m <= period) ? "within one period" : "NOT within one period",
            (t >= 0 && t <= period) ? "within one period" : "NOT within one period", x
    }')
"
    bench_jack_stop
done
printf '%s' "$verdicts"
echo "${medians# }$taps"
