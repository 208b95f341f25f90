#!/usr/bin/env bash
# Sets everything up and runs every check, stage by stage:
#
#   lint      formatting, the include order (salas.txt), the manual's links
#   default   the default build from scratch with all its tests (clang-tidy
#             checks every file as it compiles)
#   package   the Debian package of the default build, checked by lintian (no
#             error or warning passes) and its desktop entry by
#             desktop-file-validate (scripts/pacote.sh)
#   sanitize  the AddressSanitizer + UndefinedBehaviorSanitizer build from
#             scratch with all its tests
#   fuzz      every fuzz target for a bounded time (10 s each,
#             PDV_FUZZ_SECONDS to change it)
#
# Usage: test.sh [STAGE...]; with no stage it runs them all, in this order.
set -euo pipefail
cd "$(dirname "$0")/.."

etapas=(lint default package sanitize fuzz)
if [ $# -gt 0 ]; then
  for etapa in "$@"; do
    case " ${etapas[*]} " in
      *" $etapa "*) ;;
      *)
        echo "test.sh: no stage \"$etapa\" (stages: ${etapas[*]})" >&2
        exit 2
        ;;
    esac
  done
  etapas=("$@")
fi

bash scripts/setup-deps.sh

jobs=$(nproc)
compila_e_testa() {
  local preset=$1
  echo "== build: $preset"
  rm -rf "build/$preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  echo "== tests: $preset"
  ctest --preset "$preset" -j "$jobs"
}

for etapa in "${etapas[@]}"; do
  case "$etapa" in
    lint)
      echo "== formatting"
      bash scripts/formato.sh
      bash scripts/ordem_includes.sh
      bash scripts/enlaces.sh README.md docs bench/README.md tests/fuzz/README.md
      ;;
    default | sanitize) compila_e_testa "$etapa" ;;
    package)
      echo "== package: cpack, lintian, desktop-file-validate"
      bash scripts/pacote.sh
      ;;
    fuzz)
      echo "== fuzz: every target for a bounded time"
      rm -rf build/fuzz
      bash scripts/fuzz.sh
      ;;
  esac
done
