#!/usr/bin/env bash
# Runs the README's start command, `bash scripts/run.sh`, exactly as written,
# and checks that it builds the host and starts its window: run.sh ends by
# exec'ing the program it built, so its process becomes
# build/run/console/pdvhost. Passes when that program is still running 15 s
# after it started, and then ends it (by its process id). Fails when the
# command ends first, or when no window has started within PDV_LIMITE_INICIO
# seconds (30 minutes by default; the set-up and the build count).
#
#   bash tests/integration/com_weston.sh bash scripts/comando_inicio.sh
set -euo pipefail
cd "$(dirname "$0")/.."
limite=${PDV_LIMITE_INICIO:-1800}
programa=$(pwd)/build/run/console/pdvhost

bash scripts/run.sh &
pid=$!
termina() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
trap termina EXIT

# The process's program: empty once it has ended (a zombie has none).
programa_de() { readlink "/proc/$1/exe" 2>/dev/null || true; }

inicio=$SECONDS
while [ "$(programa_de "$pid")" != "$programa" ]; do
  if ! kill -0 "$pid" 2>/dev/null || [ -z "$(programa_de "$pid")" ]; then
    rc=0
    wait "$pid" || rc=$?
    pid=
    echo "comando_inicio: the start command ended with $rc before the window started" >&2
    exit 1
  fi
  if [ $((SECONDS - inicio)) -ge "$limite" ]; then
    echo "comando_inicio: no window after $limite s" >&2
    exit 1
  fi
  sleep 1
done
echo "comando_inicio: the window started $((SECONDS - inicio)) s after the command"
sleep 15
if [ "$(programa_de "$pid")" != "$programa" ]; then
  rc=0
  wait "$pid" || rc=$?
  pid=
  echo "comando_inicio: the window ended with $rc within 15 s of starting" >&2
  exit 1
fi
echo "comando_inicio: the window was still running 15 s later"
