#!/usr/bin/env bash
# Builds and starts the game; arguments go to the executable (for example --headless --exec FILE).
# Says what it does at each step, shows the build's progress, and without a display says so and
# starts the game headless.
set -euo pipefail
cd "$(dirname "$0")/.."

step() { printf '[run] %s\n' "$*"; }

step "1/4 checking the Debian packages the build needs (installs what is missing)"
scripts/setup.sh

step "2/4 configuring the optimised build in build/release"
cmake --preset release >/dev/null

step "3/4 building the game (first build takes a few minutes)"
# Ninja's progress line ([n/total]) is the progress; compiler errors still show in full.
set +e
cmake --build --preset release --target hashroom 2>&1 | grep --line-buffered -E '^\[[0-9]+/[0-9]+\]|error|Error' \
  | sed -u -E 's/^\[([0-9]+)\/([0-9]+)\].*/[run]     compiled \1 of \2/'
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || { step "build failed (see the errors above)"; exit 1; }

args=("$@")
if [[ " ${args[*]-} " != *" --headless "* ]] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  step "no display found (DISPLAY and WAYLAND_DISPLAY are unset): starting headless, console on stdin"
  args=(--headless "${args[@]}")
fi
step "4/4 starting the game"
exec build/release/app/hashroom/hashroom "${args[@]}"
