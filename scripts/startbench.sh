#!/bin/sh
# Start-up benchmark: the time from launch to a visible main window, for the program, for a
# bare Qt MDI window (tools/startbench/baremdi.cpp) and for that bare window opening a JACK
# client as well (baremdi --jack: the floor of a program that plays through JACK), started in
# turn in the same run. Prints the median of each and, last, the program's ratio to each of
# the two (aim: within 1.1 of the bare window with a JACK client). Not a test: the figures
# depend on the machine.
#
#   scripts/startbench.sh [RUNS]      (default 20 starts of each; builds first)
#
# The program starts as a musician's does: with a JACK server (the dummy driver) that has a
# MIDI port to play to and one to play from, and with those two saved as its MIDI out and in
# devices (the first of each list: on a machine with ALSA MIDI ports, those come first),
# so its JACK client opens, the output opens and no device message is shown. BENCH_DEVICES=0
# starts it with no device saved. Set BENCH_JACK=0 to start without a server (the program
# then shows its "no MIDI device" message before the window; the probe waits for the
# window, so a message box must be answered by hand). Without DISPLAY it runs its own Xvfb
# on :$BENCH_DISPLAY (default 99).
set -eu
cd "$(dirname "$0")/.."
runs=${1:-20}
. scripts/benchlib.sh
bench_build varudor40 varudor40baremdi varudor40benchsettings varudor40builtingen
bench_make_work
work=$bench_work
bench_display 99
if [ "${BENCH_JACK:-1}" != 0 ]; then
    bench_jack_server v40bench
    jack_midi_dump >/dev/null 2>&1 9>&- &              # a port the program can play to
    bench_started $!
    jack_midiseq keyboard 48000 0 60 8000 >/dev/null 2>&1 9>&- &  # and one it can play from
    bench_started $!
    sleep 1
fi

# A working folder with the built-in files and settings, so no question is asked.
if [ "${BENCH_JACK:-1}" != 0 ] && [ "${BENCH_DEVICES:-1}" != 0 ]; then
    bench_program_folder --out 0 --in 0
else
    bench_program_folder
fi
program=$(cd "$build/src" && pwd)/varudor40
bare=$(cd "$build/tools" && pwd)/varudor40baremdi

# One start: prints the milliseconds to the first visible main window (startup/startprobe.h).
start() {
    (cd "$work" && VARUDOR40_BENCH_T0=$(date +%s%N) "$@" 2>/dev/null) | sed -n 's/^shown //p'
}

median() {
    sort -n | awk '{ a[NR] = $1 } END { if (NR == 0) { print "nan"; exit } m = int((NR + 1) / 2);
        if (NR % 2) print a[m]; else printf "%.1f\n", (a[m] + a[m + 1]) / 2 }'
}

# Without a server the JACK floor is the bare window again.
jack_arg=--jack
[ "${BENCH_JACK:-1}" != 0 ] || jack_arg=
start "$bare" >/dev/null # warms the caches of all three once
start "$bare" $jack_arg >/dev/null
start "$program" >/dev/null
: >"$work/bare.txt"
: >"$work/barejack.txt"
: >"$work/program.txt"
i=0
while [ "$i" -lt "$runs" ]; do
    start "$bare" >>"$work/bare.txt"
    start "$bare" $jack_arg >>"$work/barejack.txt"
    start "$program" >>"$work/program.txt"
    i=$((i + 1))
done
bare_ms=$(median <"$work/bare.txt")
barejack_ms=$(median <"$work/barejack.txt")
program_ms=$(median <"$work/program.txt")
echo "bare Qt MDI window:                 median $bare_ms ms over $(wc -l <"$work/bare.txt") starts"
echo "bare window opening a JACK client:  median $barejack_ms ms over $(wc -l <"$work/barejack.txt") starts"
echo "Varudor40:                          median $program_ms ms over $(wc -l <"$work/program.txt") starts"
awk -v p="$program_ms" -v b="$bare_ms" -v j="$barejack_ms" \
    'BEGIN { printf "ratio to the bare window: %.2f; to the bare window with a JACK client: %.2f (aim: at most 1.1)\n", p / b, p / j }'
