#!/usr/bin/env bash
# Sets everything up and runs every check: formatting, the default build with
# all its tests (clang-tidy checks the core as it compiles), the
# Debian package of the default build checked by lintian (no error or warning
# passes) and its desktop entry by desktop-file-validate, the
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
  if [ "$preset" = default ]; then
    echo "== package: cpack, lintian, desktop-file-validate"
    (cd build/default && cpack -G DEB > cpack.log 2>&1) || {
      cat build/default/cpack.log
      exit 1
    }
    deb=$(ls build/default/pdvhost_*.deb)
    rc=0
    lintian --fail-on error,warning --tag-display-limit 0 --info "$deb" \
      > build/default/lintian.txt 2>&1 || rc=$?
    # lintian warns when run as root, which CI is; that line is no finding.
    grep -v '^running with root privileges is not recommended!$' build/default/lintian.txt || true
    if [ "$rc" -ne 0 ]; then
      echo "package: lintian found errors or warnings in $deb (above)" >&2
      exit 1
    fi
    rm -rf build/default/pacote-conteudo
    dpkg-deb -x "$deb" build/default/pacote-conteudo
    desktop-file-validate build/default/pacote-conteudo/usr/share/applications/pdvhost.desktop
    echo "package: $deb passes lintian and desktop-file-validate"
  fi
done

echo "== fuzz: every target for a bounded time"
rm -rf build/fuzz
bash scripts/fuzz.sh
