#!/usr/bin/env bash
# Builds everything and runs every test (unit and end-to-end) with CTest.
# VE_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [ "${VE_SANITIZE:-0}" = 1 ]; then
  dir=build-sanitize; extra=(-DVE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1
else
  dir=build; extra=()
fi
cmake -S . -B "$dir" "${extra[@]}" >/dev/null
cmake --build "$dir" -j8
cd "$dir" && ctest -j8 --output-on-failure
