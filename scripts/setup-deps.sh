#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the host
# need, only those that are missing. Uses sudo when not run as root.
set -euo pipefail

pacotes=(
  git cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev libglib2.0-dev fonts-liberation qt6-translations-l10n
  libvterm-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-format clang-tidy
  clang libclang-rt-14-dev llvm
)
if [ "${1:-}" = "--with-x" ]; then
  pacotes+=(xvfb xauth x11-apps x11-utils imagemagick openbox)
fi

faltam=()
for p in "${pacotes[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    faltam+=("$p")
  fi
done

if [ ${#faltam[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
echo "setup: installing ${faltam[*]}"
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${faltam[@]}"
