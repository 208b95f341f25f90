#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz: clang, libFuzzer, AddressSanitizer +
# UndefinedBehaviorSanitizer) and runs each for a bounded time, on a fresh
# copy of its seed corpus, with the protocol's dictionary. A finding (crash,
# sanitizer report, broken invariant) fails the run; its input is kept in
# build/fuzz/findings/<target>/ and the command that replays it is printed.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default $PDV_FUZZ_SECONDS, else 10); TARGETs by name
# (default: all of them, as tests/fuzz/alvos.txt lists them). PDV_FUZZ_JOBS
# targets run at a time (default: the number of cores, at most 4). The
# set-up (scripts/setup-deps.sh) installs clang and libFuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."

segundos=${PDV_FUZZ_SECONDS:-10}
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  segundos=$1
  shift
fi
# The targets are listed once, in tests/fuzz/alvos.txt (one a line, # starts
# a comment), which the build reads too; each has its seeds in
# tests/fuzz/corpus/<target>/.
lista=tests/fuzz/alvos.txt
mapfile -t todos < <(awk '{ sub(/#.*/, ""); gsub(/^[ \t]+|[ \t\r]+$/, "") } $0 != ""' "$lista")
[ ${#todos[@]} -gt 0 ] || { echo "fuzz: no targets listed in $lista" >&2; exit 2; }
for alvo in "${todos[@]}"; do
  if ! [[ $alvo =~ ^[a-z0-9_]+$ ]]; then
    echo "fuzz: \"$alvo\" in $lista is not a target name" >&2
    exit 2
  fi
  if ! compgen -G "tests/fuzz/corpus/$alvo/*" > /dev/null; then
    echo "fuzz: target $alvo (in $lista) has no seeds in tests/fuzz/corpus/$alvo/" >&2
    exit 2
  fi
done
alvos=("$@")
[ ${#alvos[@]} -gt 0 ] || alvos=("${todos[@]}")
listado() {
  local a
  for a in "${todos[@]}"; do [ "$a" = "$1" ] && return 0; done
  return 1
}
for alvo in "${alvos[@]}"; do
  listado "$alvo" || { echo "fuzz: no target $alvo in $lista" >&2; exit 2; }
done

nucleos=$(nproc)
paralelo=${PDV_FUZZ_JOBS:-$((nucleos < 4 ? nucleos : 4))}

echo "== fuzz: build (preset fuzz)"
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz -j "$nucleos"

base=build/fuzz
bin=$base/tests/fuzz
dicionario=tests/fuzz/protocolo.dict

roda() {
  local alvo=$1
  local trabalho=$base/run/$alvo
  local achados=$base/findings/$alvo
  rm -rf "$trabalho" "$achados"
  mkdir -p "$trabalho/corpus" "$achados"
  cp tests/fuzz/corpus/"$alvo"/* "$trabalho/corpus/"
  # -timeout: an input that takes this long is a finding too (a hang).
  local estado=0
  "$bin/$alvo" "$trabalho/corpus" -dict="$dicionario" -max_total_time="$segundos" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$achados/" \
    > "$trabalho/log" 2>&1 || estado=$?
  echo "$estado" > "$trabalho/estado"
}

for alvo in "${alvos[@]}"; do
  [ -x "$bin/$alvo" ] || { echo "fuzz: no target $alvo" >&2; exit 2; }
done

echo "== fuzz: ${#alvos[@]} targets, $segundos s each, $paralelo at a time"
for alvo in "${alvos[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$paralelo" ]; do wait -n || true; done
  roda "$alvo" &
done
wait

falhas=0
for alvo in "${alvos[@]}"; do
  estado=$(cat "$base/run/$alvo/estado" 2>/dev/null || echo "?")
  log=$base/run/$alvo/log
  execucoes=$(awk '/stat::number_of_executed_units/ { print $2 }' "$log")
  corpus=$(find "$base/run/$alvo/corpus" -type f | wc -l)
  achados=$(find "$base/findings/$alvo" -type f | sort)
  if [ "$estado" = 0 ] && [ -z "$achados" ]; then
    printf 'fuzz: %-22s ok      %10s executions, corpus %s inputs\n' "$alvo" "${execucoes:-?}" "$corpus"
    continue
  fi
  falhas=$((falhas + 1))
  printf 'fuzz: %-22s FINDING (exit %s) after %s executions; end of its log:\n' \
    "$alvo" "$estado" "${execucoes:-?}"
  tail -40 "$log" | sed 's/^/    /'
  for a in $achados; do
    echo "fuzz: input kept in $a; replay it with:"
    echo "    $bin/$alvo $a"
  done
done

if [ "$falhas" -gt 0 ]; then
  echo "fuzz: $falhas target(s) found something" >&2
  exit 1
fi
echo "fuzz: no findings"
