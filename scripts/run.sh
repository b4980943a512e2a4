#!/usr/bin/env bash
# Builds and starts the game; arguments go to the executable (for example --headless --exec FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
# Only compiler errors are shown; a player wants the game, not the build log.
cmake --build --preset release --target hashroom -- --quiet
exec build/release/app/hashroom/hashroom "$@"
