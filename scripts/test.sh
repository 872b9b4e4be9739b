#!/usr/bin/env bash
# Builds everything and runs every test: the main build (unit, end-to-end,
# desktop), the unit tests and the short soak run again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short bounded run of
# each fuzzer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
"$root/scripts/install-deps.sh"

jobs="$(nproc)"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIGHTFOLD_TESTS=ON
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRIGHTFOLD_SANITIZE=ON -DBRIGHTFOLD_UNIT_ONLY=ON
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest --output-on-failure -j "$jobs" -L unit)

# The short simulated month (tests/e2e/soak.test.mjs) against brightfold-dev
# built under the same sanitizers.
cmake -S . -B build-asan-dev -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRIGHTFOLD_SANITIZE=ON \
  -DBRIGHTFOLD_DESKTOP=OFF -DBRIGHTFOLD_BENCH=OFF
cmake --build build-asan-dev -j "$jobs" --target brightfold-dev fake_stripe_server
(cd build-asan-dev && ctest --output-on-failure -R '^e2e\.soak$')

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIGHTFOLD_FUZZ=ON
cmake --build build-fuzz -j "$jobs"
(cd build-fuzz && ctest --output-on-failure -L fuzz)
