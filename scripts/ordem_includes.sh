#!/usr/bin/env bash
# The include-order check over every program of the tree: the core, the
# platform, the tools, the benchmarks and the tests. The rooms, their order
# and their kinds are read from salas.txt (the file the build reads too);
# each room includes only from itself and from the rooms listed before it,
# and its kind says which of those (a tool never from the platform, the core
# from nothing outside the core). A C++ file in no listed room, an include
# that names no room, and an include against the order are each named with
# file and line, and the check fails. The Layout block of
# docs/development.md must name the core's and the platform's rooms in the
# same order as salas.txt.
#
# Usage: ordem_includes.sh [DIR]   (DIR: the tree to check, the repository's
# root by default; a tree that is no git work tree has all its files read)
set -euo pipefail
raiz=${1:-"$(dirname "$0")/.."}
cd "$raiz"

if [ ! -f salas.txt ]; then
  echo "include order: error: no salas.txt in $(pwd)" >&2
  exit 2
fi
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  arquivos() { git ls-files '*.cpp' '*.h'; }
else
  arquivos() { find . -type f \( -name '*.cpp' -o -name '*.h' \) | sed 's|^\./||' | sort; }
fi

# The first code block of the Layout section of docs/development.md, one
# room a line (none when the file is not there).
documentadas=""
if [ -f docs/development.md ]; then
  documentadas=$(awk '
    /^## Layout/ { secao = 1; next }
    secao && /^## / { exit }
    secao && /^```/ { if (bloco) exit; bloco = 1; next }
    bloco && $1 ~ /\/$/ { printf "%s ", $1 }
  ' docs/development.md)
fi

arquivos | awk -v documentadas="$documentadas" '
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
  function falha(texto) { print texto; falhas++ }
  # Why room `propria` may not include from room `outra`; "" when it may.
  function proibido(propria, outra,   kp, ko) {
    if (outra == propria) return ""
    if (outra > propria) return nome[outra] " comes after " nome[propria]
    kp = tipo[propria]; ko = tipo[outra]
    if (kp == "program") return ""
    if (ko == "core") return ""
    if (kp == "platform" && ko == "platform") return ""
    if ((kp == "library" || kp == "tool") && ko == "library") return ""
    if (kp == "core") return nome[propria] " is the core, and " nome[outra] " is outside it"
    if (kp == "library") return "a library includes only from the core and the libraries"
    if (kp == "tool") return "a tool includes only from the core and the libraries, and " nome[outra] " is a " ko
    return nome[propria] " is " kp " and " nome[outra] " is " ko
  }
  BEGIN {
    n = 0
    while ((getline linha < "salas.txt") > 0) {
      numero++
      sub(/#.*/, "", linha)
      if (split(linha, campo, " ") == 0) continue
      if (campo[1] !~ /\/$/ || campo[2] !~ /^(core|platform|library|tool|program)$/ || campo[3] != "") {
        printf "salas.txt:%d: not a room (FOLDER/ then core, platform, library, tool or program)\n", numero
        erros++
        continue
      }
      if (campo[1] in posicao) {
        printf "salas.txt:%d: %s is listed twice\n", numero, campo[1]
        erros++
        continue
      }
      n++; nome[n] = campo[1]; tipo[n] = campo[2]; posicao[campo[1]] = n
      if (campo[2] == "core" || campo[2] == "platform") lista = lista campo[1] " "
    }
    close("salas.txt")
    if (n == 0 || erros > 0) {
      printf "include order: error: salas.txt lists no rooms or has lines that are none\n" > "/dev/stderr"
      abortado = 1
      exit 2
    }
    if (documentadas != "" && documentadas != lista) {
      printf "docs/development.md: the Layout lists %s; salas.txt has %s\n", documentadas, lista
      falhas++
    }
  }
  {
    arquivo = $0
    propria = sala(arquivo)
    if (propria == 0) {
      falha(arquivo ": in no room of salas.txt")
      next
    }
    pasta = arquivo
    sub(/[^\/]*$/, "", pasta)
    linha = 0
    while ((getline texto < arquivo) > 0) {
      linha++
      if (texto !~ /^[ \t]*#[ \t]*include[ \t]*"/) continue
      incluido = texto
      sub(/^[^"]*"/, "", incluido)
      sub(/".*$/, "", incluido)
      # A name of no room is read beside the file, as the compiler reads it.
      caminho = incluido
      outra = sala(caminho)
      if (outra == 0 && (getline lixo < (pasta incluido)) >= 0) {
        close(pasta incluido)
        caminho = pasta incluido
        outra = sala(caminho)
      }
      if (outra == 0) {
        falha(sprintf("%s:%d: includes \"%s\", which is in no room of salas.txt", arquivo, linha, incluido))
        continue
      }
      motivo = proibido(propria, outra)
      if (motivo != "") {
        falha(sprintf("%s:%d: includes \"%s\" (%s)", arquivo, linha, incluido, motivo))
      }
    }
    close(arquivo)
  }
  END {
    if (abortado) exit 2
    if (falhas > 0) {
      printf "include order: %d finding(s) against salas.txt\n", falhas > "/dev/stderr"
      exit 1
    }
    printf "include order: clean (%d rooms)\n", n
  }
'
