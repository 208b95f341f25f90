#!/usr/bin/env bash
# Sets everything up and runs every check: formatting, the default build with
# all its tests (clang-tidy checks the core as it compiles), the
# AddressSanitizer + UndefinedBehaviorSanitizer build with all its tests, and
# every fuzz target for a bounded time (10 s each, PDV_FUZZ_SECONDS to change
# it). Each build starts from scratch.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh

echo "== formatting"
bash scripts/formato.sh
bash scripts/ordem_includes.sh

jobs=$(nproc)
for preset in default sanitize; do
  echo "== build: $preset"
  rm -rf "build/$preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  echo "== tests: $preset"
  ctest --preset "$preset" -j "$jobs"
done

echo "== fuzz: every target for a bounded time"
rm -rf build/fuzz
bash scripts/fuzz.sh
