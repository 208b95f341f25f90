#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the host
# need, only those that are missing. Uses sudo when not run as root.
#
# The names are the unversioned ones Debian keeps from release to release
# (clang, libclang-rt-dev, ...), so the same list holds on Debian 12, 13 and
# later. The one exception is the formatter: the formatting check uses
# clang-format 19 (see scripts/formato.sh), because another clang-format
# version lays out the same code differently; it is installed when the
# release has it (Debian 12 and 13 do), with a note when it does not.
#
#   bash scripts/setup-deps.sh [--with-x]
set -euo pipefail

pacotes=(
  git cmake ninja-build g++ pkg-config dpkg-dev file
  qt6-base-dev libgl-dev fonts-liberation qt6-translations-l10n
  libvterm-dev libcsv-dev
  putty-tools socat
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-tidy
  clang libclang-rt-dev llvm
  weston qt6-wayland fontconfig fonts-dejavu-core
  lintian desktop-file-utils
)
if [ "${1:-}" = "--with-x" ]; then
  pacotes+=(xvfb xauth x11-apps x11-utils imagemagick openbox)
fi
# Pinned so that every release gives the same verdict; optional, see above.
fixados=(clang-format-19 clang-tidy-19)

instalado() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}
disponivel() {
  [ -n "$(apt-cache policy "$1" 2>/dev/null | awk '/Candidate:/ && $2 != "(none)" { print $2 }')" ]
}

faltam=()
for p in "${pacotes[@]}"; do
  instalado "$p" || faltam+=("$p")
done
fixadosFaltam=()
for p in "${fixados[@]}"; do
  instalado "$p" || fixadosFaltam+=("$p")
done

if [ ${#faltam[@]} -eq 0 ] && [ ${#fixadosFaltam[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -q

ausentes=()
for p in "${faltam[@]}"; do
  disponivel "$p" || ausentes+=("$p")
done
if [ ${#ausentes[@]} -ne 0 ]; then
  echo "setup: error: this machine's package archive has no package named: ${ausentes[*]}" >&2
  echo "setup: (release: $(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-unknown}"))" >&2
  exit 1
fi
for p in "${fixadosFaltam[@]}"; do
  if disponivel "$p"; then
    faltam+=("$p")
  else
    echo "setup: note: $p is not in this release's archive; the formatting check" \
      "will be skipped here and clang-tidy will be the release's own" >&2
  fi
done

if [ ${#faltam[@]} -eq 0 ]; then
  exit 0
fi
echo "setup: installing ${faltam[*]}"
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${faltam[@]}"
