#!/bin/sh
# Installs what is missing, builds, and runs every test headless; then runs the file-format
# tests once more under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600

cd "$root"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARUDOR40_SANITIZE=ON >/dev/null
cmake --build build-asan --target test_files --parallel "$(nproc)"
cd "$root/build-asan"
QT_QPA_PLATFORM=offscreen ctest -E '_NOT_BUILT$' --output-on-failure --parallel "$(nproc)" --timeout 600
