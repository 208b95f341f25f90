#!/usr/bin/env bash
# The include-order check (scripts/ordem_includes.sh) run on small trees made
# here, each with the repository's own salas.txt: every case names the files
# of its tree and their includes, the exit status the check must give and the
# finding it must print, file and line first.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
trabalho=$(mktemp -d)
trap 'rm -rf "$trabalho"' EXIT
falhas=0

# caso NAME STATUS FINDING FILE=INCLUDE... (INCLUDE empty: a file with no include)
caso() {
  local nome=$1 esperado=$2 achado=$3
  shift 3
  local arvore="$trabalho/$nome"
  mkdir -p "$arvore"
  cp "$raiz/salas.txt" "$arvore/"
  local par arquivo incluido
  for par in "$@"; do
    arquivo=${par%%=*}
    incluido=${par#*=}
    mkdir -p "$arvore/$(dirname "$arquivo")"
    printf '#pragma once\n' >> "$arvore/$arquivo"
    [ -n "$incluido" ] && printf '#include "%s"\n' "$incluido" >> "$arvore/$arquivo"
  done
  local saida status=0
  saida=$(bash "$raiz/scripts/ordem_includes.sh" "$arvore" 2>&1) || status=$?
  if [ "$status" -ne "$esperado" ] || ! grep -qF -- "$achado" <<< "$saida"; then
    printf 'FAIL %s: status %s (expected %s), output:\n%s\nexpected the line: %s\n' \
      "$nome" "$status" "$esperado" "$saida" "$achado"
    falhas=$((falhas + 1))
  else
    echo "ok   $nome"
  fi
}

caso ferramenta_inclui_console 1 \
  'tools/pdvcarga/usa_janela.cpp:2: includes "console/frm_terminal_qt.h" (a tool includes only from the core and the libraries, and console/ is a platform)' \
  console/frm_terminal_qt.h= tools/pdvcarga/usa_janela.cpp=console/frm_terminal_qt.h
caso ferramenta_inclui_net_qt 1 \
  'tools/pdvterm/rede.cpp:2: includes "net/qt/escuta_qt.h" (a tool includes only from the core and the libraries, and net/qt/ is a platform)' \
  net/qt/escuta_qt.h= tools/pdvterm/rede.cpp=net/qt/escuta_qt.h
caso ferramenta_inclui_outra 1 \
  'tools/pdvcarga/usa_roteiro.cpp:2: includes "tools/pdvterm/roteiro.h" (a tool includes only from the core and the libraries, and tools/pdvterm/ is a tool)' \
  tools/pdvterm/roteiro.h= tools/pdvcarga/usa_roteiro.cpp=tools/pdvterm/roteiro.h
caso biblioteca_inclui_ferramenta 1 \
  'tools/lib/conexao.cpp:2: includes "tools/pdvcarga/carga.h" (tools/pdvcarga/ comes after tools/lib/)' \
  tools/pdvcarga/carga.h= tools/lib/conexao.cpp=tools/pdvcarga/carga.h
caso nucleo_inclui_biblioteca 1 \
  'sale/dialogo.cpp:2: includes "tools/lib/quadros.h" (tools/lib/ comes after sale/)' \
  tools/lib/quadros.h= sale/dialogo.cpp=tools/lib/quadros.h
caso nucleo_inclui_sala_posterior 1 \
  'terminal/terminais.cpp:2: includes "sale/dialogo.h" (sale/ comes after terminal/)' \
  sale/dialogo.h= terminal/terminais.cpp=sale/dialogo.h
caso nucleo_inclui_fora_das_salas 1 \
  'data/arquivos.cpp:2: includes "extra/coisa.h", which is in no room of salas.txt' \
  data/arquivos.cpp=extra/coisa.h
caso arquivo_fora_das_salas 1 'solto/solto.cpp: in no room of salas.txt' \
  solto/solto.cpp=common/numero.h common/numero.h=
caso programas_incluem_tudo 0 'include order: clean (' \
  console/frm_terminal_qt.h= tools/pdvterm/roteiro.h= common/numero.h= \
  bench/banco.cpp=console/frm_terminal_qt.h tests/unit/a_test.cpp=tools/pdvterm/roteiro.h \
  tests/integration/apoio.h=common/numero.h tests/integration/b_test.cpp=apoio.h \
  tools/pdvterm/pdvterm.cpp=common/numero.h console/main_qt.cpp=console/frm_terminal_qt.h

# The Layout of docs/development.md must list the core's and the platform's
# rooms as salas.txt orders them: a tree whose page swaps two fails.
arvore="$trabalho/pagina_fora_de_ordem"
mkdir -p "$arvore/docs" "$arvore/common"
cp "$raiz/salas.txt" "$arvore/"
printf '#pragma once\n' > "$arvore/common/numero.h"
{
  printf '# Development\n\n## Layout\n\n```\n'
  awk '/^[a-z]/ && ($2 == "core" || $2 == "platform") { print $1 "  a room" }' "$raiz/salas.txt" |
    sed '1{h;d};2{G}'
  printf '```\n\n## Next\n'
} > "$arvore/docs/development.md"
status=0
saida=$(bash "$raiz/scripts/ordem_includes.sh" "$arvore" 2>&1) || status=$?
if [ "$status" -ne 1 ] || ! grep -q '^docs/development.md: the Layout lists interfaces/ common/ ' <<< "$saida"; then
  printf 'FAIL pagina_fora_de_ordem: status %s, output:\n%s\n' "$status" "$saida"
  falhas=$((falhas + 1))
else
  echo "ok   pagina_fora_de_ordem"
fi

if [ "$falhas" -ne 0 ]; then
  echo "include-order check: $falhas case(s) failed" >&2
  exit 1
fi
