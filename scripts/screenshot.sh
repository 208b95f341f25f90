#!/usr/bin/env bash
# Takes a picture of the host's window: runs the already built pdvhost under a
# virtual X server (xvfb-run), captures the window into docs/window.png and
# ends the program it started. Builds nothing.
#
#   bash scripts/screenshot.sh [path/to/pdvhost]
#
# Needs xvfb, xauth, x11-utils (xwininfo) and imagemagick (import).
set -euo pipefail
cd "$(dirname "$0")/.."

programa=${1:-}
if [ -z "$programa" ]; then
  for p in build/default/console/pdvhost build-qt/console/pdvhost build/run/console/pdvhost; do
    if [ -x "$p" ]; then programa=$p; break; fi
  done
fi
if [ -z "$programa" ] || [ ! -x "$programa" ]; then
  echo "screenshot: no built pdvhost found; build first or give its path" >&2
  exit 1
fi
for ferramenta in xvfb-run xwininfo import identify; do
  command -v "$ferramenta" >/dev/null || { echo "screenshot: $ferramenta is missing" >&2; exit 1; }
done

mkdir -p docs
export PROGRAMA=$programa SAIDA=docs/window.png
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  QT_QPA_PLATFORM=xcb "$PROGRAMA" &
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT

  # Wait (at most 10 s) for the window to be mapped.
  janela=
  for _ in $(seq 100); do
    janela=$(xwininfo -root -tree 2>/dev/null | awk "/Varnello/ && /682x447/ {print \$1; exit}")
    [ -n "$janela" ] && break
    kill -0 $pid 2>/dev/null || { echo "screenshot: pdvhost ended early" >&2; exit 1; }
    sleep 0.1
  done
  [ -n "$janela" ] || { echo "screenshot: the window did not appear" >&2; exit 1; }

  # Capture until the picture holds the painted window (more than a few
  # colours), at most 10 s.
  for _ in $(seq 100); do
    import -window "$janela" "$SAIDA"
    cores=$(identify -format "%k" "$SAIDA")
    [ "$cores" -gt 8 ] && break
    sleep 0.1
  done

  kill $pid
  wait $pid 2>/dev/null || true
  trap - EXIT
'
echo "screenshot: wrote $SAIDA ($(identify -format "%wx%h" "$SAIDA"))"
