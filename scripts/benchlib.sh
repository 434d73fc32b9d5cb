# What the benchmark scripts share; each sources it (". scripts/benchlib.sh") from the
# project's folder. Not a script of its own.

build=${BUILD_DIR:-build}
bench_pids=""
bench_work=""
bench_jackd=""
bench_server=""

# Builds the named targets, configuring a release build with debug information first if the
# build folder is not there yet.
bench_build() {
    if [ ! -d "$build" ]; then
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$build" --target "$@" >/dev/null
}

# Ends the JACK server of bench_jack_server: it is asked to end and waited for, since a server
# that is killed stays in JACK's registry of servers, and new servers on the machine then fail
# to start. Only one that has not ended after 30 s is killed. What it leaves in /dev/shm goes
# too (a killed server leaves more): the next server of the same name would take it over.
bench_jack_stop() {
    if [ -z "$bench_jackd" ]; then return 0; fi
    kill -TERM "$bench_jackd" 2>/dev/null || true
    waited=0
    while kill -0 "$bench_jackd" 2>/dev/null && [ "$waited" -lt 300 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if kill -0 "$bench_jackd" 2>/dev/null; then
        echo "the JACK server did not end within 30 s: killed" >&2
        kill -9 "$bench_jackd" 2>/dev/null || true
    fi
    wait "$bench_jackd" 2>/dev/null || true
    rm -f /dev/shm/jack_"$bench_server"_* /dev/shm/jack_sem.*_"$bench_server"_*
    bench_jackd=""
}

# Everything a benchmark started ends with it, the server last; its folder goes too.
bench_cleanup() {
    for pid in $bench_pids; do kill "$pid" 2>/dev/null || true; done
    # A helper that ignores the signal (jack_midiseq may) must not outlive the run.
    if [ -n "$bench_pids" ]; then
        sleep 1
        for pid in $bench_pids; do kill -9 "$pid" 2>/dev/null || true; done
    fi
    bench_jack_stop
    if [ -n "$bench_work" ]; then rm -rf "$bench_work"; fi
}
trap bench_cleanup EXIT

# A temporary folder, removed at the end, in $bench_work.
bench_make_work() {
    bench_work=$(mktemp -d)
}

# Without DISPLAY, an Xvfb of the run's own on :$BENCH_DISPLAY (default: the argument).
bench_display() {
    if [ -z "${DISPLAY:-}" ]; then
        display=":${BENCH_DISPLAY:-$1}"
        Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 9>&- &
        bench_pids="$bench_pids $!"
        export DISPLAY="$display"
        sleep 1
    fi
}

# A JACK server of the given name with the dummy driver (48 kHz, 1024 frames a period or the
# second argument), made the default one. JACK names a client's socket after the client alone,
# not its server: two clients of one name opening at the same moment on two servers can take
# each other's socket, and one open fails. The end-to-end tests hold this lock while their
# server runs; so does a benchmark, until it ends. Background helpers close the lock's
# descriptor (9>&-), so one left running cannot hold the lock after the run. The server is
# not among bench_pids: bench_jack_stop ends it.
bench_jack_server() {
    exec 9>/tmp/varudor40-jackd-test.lock
    flock 9
    bench_server=$1
    JACK_NO_AUDIO_RESERVATION=1 jackd -n "$bench_server" --no-realtime -d dummy -r 48000 -p "${2:-1024}" >/dev/null 2>&1 9>&- &
    bench_jackd=$!
    export JACK_DEFAULT_SERVER="$bench_server"
    sleep 1
}

# A helper started in the background (its process id given) ends with the run, before the
# server.
bench_started() {
    bench_pids="$1 $bench_pids"
}

# The working folder $bench_work with the built-in files and the benchmark's settings (the
# arguments go to the settings tool), so the program asks no question at its start.
bench_program_folder() {
    "$build/tools/varudor40builtingen" "$bench_work" >/dev/null
    cp "$build"/builtin/* "$bench_work"/ 2>/dev/null || true
    "$build/tools/varudor40benchsettings" "$@" "$bench_work/Varudor40.ini"
}
