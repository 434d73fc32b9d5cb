#!/bin/sh
# Installs what is missing, then builds every test program with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan) and runs them all headless, the JACK tests too, so a
# stray access or undefined behaviour anywhere fails the run. One build and one run keep the
# whole command within CI's time on a machine of two cores.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cd "$root"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARUDOR40_SANITIZE=ON >/dev/null
cmake --build build-asan --parallel "$(nproc)"
cd "$root/build-asan"
# A finding stops the test program (the build does not recover from undefined behaviour);
# its report comes with the stack that led to it.
QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 900
