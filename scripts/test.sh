#!/usr/bin/env bash
# Builds everything and runs every test suite, with g++ and with clang; then replays the fuzz
# corpora under AddressSanitizer + UBSan. The clang and sanitizer builds leave the benchmarks out
# to keep the run short on small CI machines.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs="${HR_JOBS:-8}"

echo "== g++"
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$jobs"
ctest --preset dev

echo "== clang"
cmake --preset clang >/dev/null
cmake --build --preset clang -j"$jobs"
ctest --preset clang

echo "== fuzz corpora and routine lifetimes under the sanitizers"
cmake --preset asan >/dev/null
replays=$(cd fuzz && for d in */; do
  sed -n 's/^hr_fuzz_target(\([A-Za-z0-9_]*\).*/\1_replay/p' "$d/CMakeLists.txt"
done)
# shellcheck disable=SC2086
cmake --build --preset asan -j"$jobs" --target $replays engine_routines_tests
ctest --preset asan -R '^(fuzz_replay\.|RoutineOwner\.)'
