#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds the host and starts
# its window. From the repository's root, on Debian 12 or 13:
#
#   bash scripts/run.sh
#
# The default port, 1001, lies below 1024: to listen on it without running as
# root, the program gets the capability cap_net_bind_service (setcap; through
# sudo when not root). When that cannot be done, a warning says so and the
# window starts anyway: type a port of 1024 or above into it.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

bash scripts/setup-deps.sh

# setcap comes with libcap2-bin.
if ! dpkg-query -W -f='${Status}' libcap2-bin 2>/dev/null | grep -q "install ok installed"; then
  echo "run: installing libcap2-bin"
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends libcap2-bin
fi

dir=build/run
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPDV_TESTS=OFF
cmake --build "$dir" --target pdvhost pdvterm -j "$(nproc)"
programa=$dir/console/pdvhost

setcap_cmd=$(command -v setcap || echo /usr/sbin/setcap)
getcap_cmd=$(command -v getcap || echo /usr/sbin/getcap)
# A new build drops the capability, so it is checked every time.
if ! "$getcap_cmd" "$programa" 2>/dev/null | grep -q cap_net_bind_service; then
  echo "run: letting $programa listen on ports below 1024 (setcap cap_net_bind_service=+ep)"
  if ! "${sudo_cmd[@]}" "$setcap_cmd" 'cap_net_bind_service=+ep' "$programa"; then
    echo "run: warning: setcap failed; port 1001 will not open unless run as root." >&2
    echo "run: type a port of 1024 or above into the window instead (e.g. 2001)." >&2
  fi
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found (DISPLAY and WAYLAND_DISPLAY are empty): start it from the desktop" >&2
  exit 1
fi
exec "$programa"
