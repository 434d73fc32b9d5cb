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
build=${BUILD_DIR:-build}
if [ ! -d "$build" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target varudor40dragbench varudor40benchsettings varudor40builtingen >/dev/null

# One JACK server at a time: the end-to-end tests and the start-up benchmark hold the same
# lock while theirs runs. Background helpers close the lock's descriptor (9>&-).
exec 9>/tmp/varudor40-jackd-test.lock
flock 9

pids=""
work=$(mktemp -d)
server=v40dragbench
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    sleep 1
    for pid in $pids; do kill -9 "$pid" 2>/dev/null || true; done
    if [ -n "${jackd_pid:-}" ]; then
        wait "$jackd_pid" 2>/dev/null || true
        rm -f /dev/shm/jack_"$server"_* /dev/shm/jack_sem.*_"$server"_*
    fi
    rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
    display=":${BENCH_DISPLAY:-98}"
    Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 9>&- &
    pids="$pids $!"
    export DISPLAY="$display"
    sleep 1
fi
JACK_NO_AUDIO_RESERVATION=1 jackd -n "$server" --no-realtime -d dummy -r 48000 -p 1024 >/dev/null 2>&1 9>&- &
jackd_pid=$!
pids="$pids $jackd_pid"
export JACK_DEFAULT_SERVER="$server"
sleep 1

# A working folder with the built-in files and settings, so no question is asked; no MIDI
# device is saved: the driver chooses its receiver.
"$build/tools/varudor40builtingen" "$work" >/dev/null
cp "$build"/builtin/* "$work"/ 2>/dev/null || true
"$build/tools/varudor40benchsettings" "$work/Varudor40.ini"
program=$(cd "$build/tools" && pwd)/varudor40dragbench
(cd "$work" && exec timeout 60 "$program" 2>"${BENCH_LOG:-/dev/null}" 9>&-)
