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

# The unit tests, and the short simulated month (tests/e2e/soak.test.mjs)
# against brightfold-dev, under the sanitizers: one build of the libraries for
# both.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRIGHTFOLD_SANITIZE=ON \
  -DBRIGHTFOLD_DESKTOP=OFF -DBRIGHTFOLD_BENCH=OFF
cmake --build build-asan -j "$jobs" --target \
  core_tests app_tests host_tests stripe_tests update_tests brightfold-dev fake_stripe_server
(cd build-asan && ctest --output-on-failure -j "$jobs" -L unit)
(cd build-asan && ctest --output-on-failure -R '^e2e\.soak$')

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIGHTFOLD_FUZZ=ON
cmake --build build-fuzz -j "$jobs"
(cd build-fuzz && ctest --output-on-failure -L fuzz)
