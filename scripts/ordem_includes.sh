#!/usr/bin/env bash
# The include-order check: each room of the core includes only from itself and
# from the rooms listed before it. The rooms and their order are read from the
# first code block of the README's "Layout" section, one room a line, so the
# list the README shows is the list that is checked. A file that includes from
# a room listed after its own is named with the include, and the check fails.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t salas < <(awk '
  /^## Layout/ { secao = 1; next }
  secao && /^## / { exit }
  secao && /^```/ { if (bloco) exit; bloco = 1; next }
  bloco && $1 ~ /\/$/ { print $1 }
' README.md)
if [ ${#salas[@]} -eq 0 ]; then
  echo "include order: error: no rooms found in README.md's Layout section" >&2
  exit 2
fi

git ls-files '*.cpp' '*.h' | awk -v lista="${salas[*]}" '
  # The room of a path: the longest room that is a prefix of it; 0 if none.
  function sala(caminho,   k, melhor) {
    melhor = 0
    for (k = 1; k <= n; k++) {
      if (index(caminho, nome[k]) == 1 && (melhor == 0 || length(nome[k]) > length(nome[melhor]))) {
        melhor = k
      }
    }
    return melhor
  }
  BEGIN { n = split(lista, nome, " ") }
  {
    arquivo = $0
    propria = sala(arquivo)
    if (propria == 0) next
    linha = 0
    while ((getline texto < arquivo) > 0) {
      linha++
      if (texto !~ /^[ \t]*#[ \t]*include[ \t]*"/) continue
      incluido = texto
      sub(/^[^"]*"/, "", incluido)
      sub(/".*$/, "", incluido)
      outra = sala(incluido)
      if (outra > propria) {
        printf "%s:%d: includes \"%s\" (%s comes after %s)\n", arquivo, linha, incluido, nome[outra], nome[propria]
        falhas++
      }
    }
    close(arquivo)
  }
  END {
    if (falhas > 0) {
      printf "include order: %d include(s) from a later room\n", falhas > "/dev/stderr"
      exit 1
    }
    printf "include order: clean (%d rooms)\n", n
  }
'
