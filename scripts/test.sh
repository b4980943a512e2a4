#!/usr/bin/env bash
# Builds everything and runs every test suite, with g++ and with clang; then replays the fuzz
# corpora under AddressSanitizer + UBSan. The clang and sanitizer builds leave the benchmarks out
# to keep the run short on small CI machines. The server's workers and the audio device's
# callback run on threads of their own, so their tests run once more under ThreadSanitizer.
#   scripts/test.sh --quick   the g++ dev build and its tests only (the edit-test loop)
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac
scripts/setup.sh
jobs="${HR_JOBS:-8}"

echo "== g++"
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$jobs"
scripts/check-deps.py build/dev
ctest --preset dev
[ "$quick" -eq 1 ] && exit 0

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

echo "== threads under ThreadSanitizer"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$jobs" --target server_tests engine_sdl_tests hashroom-server
ctest --preset tsan -R '^(ProductServer|ServerExecutable|ServerCommandLine|Storage|SqliteStorage|PostgresStorageTest|SharedDatabase|FormParser|AdminTool|Validation|SdlAudioBackend)'
