#!/bin/sh
# Installs what is missing, builds, and runs every test headless; then builds every test
# program once more with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan) and runs
# them all there, so a stray access or undefined behaviour anywhere fails the run.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600

cd "$root"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARUDOR40_SANITIZE=ON >/dev/null
cmake --build build-asan --parallel "$(nproc)"
cd "$root/build-asan"
# A finding stops the test program (the build does not recover from undefined behaviour);
# its report comes with the stack that led to it.
QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 900
