#!/bin/sh
# Installs what is missing, builds, prepares the working folder (~/Varudor40 unless
# VARUDOR40_HOME names another) and starts the program there. The program keeps its settings
# and built-in files in the folder it starts in; built-in files are copied in only where no
# file of that name exists yet, so the user's own files are never overwritten.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

work="${VARUDOR40_HOME:-$HOME/Varudor40}"
mkdir -p "$work"
if [ -d "$root/build/builtin" ]; then
    for f in "$root/build/builtin"/*; do
        [ -e "$f" ] || continue
        target="$work/$(basename "$f")"
        [ -e "$target" ] || cp "$f" "$target"
    done
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: start the program from a desktop session (DISPLAY is not set)." >&2
    exit 1
fi
cd "$work"
exec "$root/build/src/varudor40"
