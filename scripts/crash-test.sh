#!/usr/bin/env bash
# Kills a saving game process with SIGKILL at random moments, N times (default 1000), and checks
# after each kill that the next start loads the last completed (or the in-flight) save with no
# reset, no lost save and no stale temp file. Prints the figures at the end.
#   scripts/crash-test.sh [N]
set -euo pipefail
cd "$(dirname "$0")/.."
kills="${1:-1000}"
cmake --preset dev >/dev/null
cmake --build --preset dev --target framework_save_crash_tests crash_saver >/dev/null
HR_CRASH_KILLS="$kills" build/dev/tests/framework/save/framework_save_crash_tests --gtest_brief=1
