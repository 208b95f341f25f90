#!/usr/bin/env bash
# Runs a command as a client of a headless Wayland compositor of its own
# (weston, no screen, no input devices), with Qt on its Wayland platform and
# its own window decorations, as GNOME runs Qt programs. The compositor ends
# with the command.
#
#   bash tests/integration/com_weston.sh COMMAND [ARG...]
#
# Exits 77 (the test is skipped) when weston or Qt's Wayland platform is not
# installed: scripts/setup-deps.sh installs both.
set -euo pipefail

if ! command -v weston >/dev/null; then
  echo "com_weston: weston is not installed (bash scripts/setup-deps.sh installs it)" >&2
  exit 77
fi
if ! compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null; then
  echo "com_weston: Qt's Wayland platform (qt6-wayland) is not installed" >&2
  exit 77
fi

dir=$(mktemp -d)
chmod 700 "$dir"
pid=
termina() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap termina EXIT

# The backend's name: weston 12 and later take "headless", older ones the
# module's file name.
export XDG_RUNTIME_DIR=$dir
for backend in headless headless-backend.so; do
  weston --backend="$backend" --socket=pdv-wl --idle-time=0 >"$dir/weston.log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    [ -S "$dir/pdv-wl" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -S "$dir/pdv-wl" ] && break
  wait "$pid" 2>/dev/null || true
  pid=
done
if [ -z "$pid" ]; then
  echo "com_weston: weston did not start:" >&2
  cat "$dir/weston.log" >&2
  exit 1
fi

WAYLAND_DISPLAY=pdv-wl QT_QPA_PLATFORM=wayland "$@"
