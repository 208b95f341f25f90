#!/usr/bin/env bash
# Sets everything up and runs every check: formatting, the default build with
# all its tests, and the AddressSanitizer + UndefinedBehaviorSanitizer build
# with all its tests. Each build starts from scratch.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh

echo "== formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

jobs=$(nproc)
for preset in default sanitize; do
  echo "== build: $preset"
  rm -rf "build/$preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  echo "== tests: $preset"
  ctest --preset "$preset" -j "$jobs"
  if [ "$preset" = default ]; then
    echo "== clang-tidy: the core"
    run-clang-tidy -quiet -p build/default \
      '/(common|data|output|sale|terminal)/[a-z_]+\.cpp$|/net/(terminais|servidor|recusas)\.cpp$' \
      > build/default/clang-tidy.log 2>&1 || { cat build/default/clang-tidy.log; exit 1; }
  fi
done
