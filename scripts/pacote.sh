#!/usr/bin/env bash
# The package check: the Debian package of the default build (cpack -G DEB
# in build/default), checked by lintian (any error or warning fails; the
# findings are printed with their explanations and kept in
# build/default/lintian.txt) and its desktop entry by desktop-file-validate.
# Builds the default preset first when build/default has no build.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -f build/default/CMakeCache.txt ]; then
  cmake --preset default
fi
cmake --build --preset default -j "$(nproc)"
(cd build/default && rm -f pdvhost_*.deb && cpack -G DEB > cpack.log 2>&1) || {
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
