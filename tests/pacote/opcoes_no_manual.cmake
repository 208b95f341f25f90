# A tool's manual page names every option the tool takes, and only those.
#
#   cmake -DPROGRAMA=build/default/tools/pdvterm/pdvterm -DDIRETORIO=tools/pdvterm
#         -DTABELA=pdvterm_opcoes.cpp -DPAGINA=docs/man/pdvterm.1.md -P opcoes_no_manual.cmake
#
# What the tool takes: the options its --help lists (lines that begin with
# blanks and a '-') and the entries of its option table in the code
# ({"name", true|false, ...} with an optional short letter 'x'; a row of
# pdvcarga's hostile modes, `.opcao = "name"`, is one that takes a value) in
# the files TABELA names, separated by commas, in DIRETORIO, plus
# -h/--help, which every tool has. What the page names: the terms of the
# items of its Options section ("- `--name ARG`, `-x`: ...").

cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" tabelas "${TABELA}")
list(TRANSFORM tabelas PREPEND "${DIRETORIO}/")
foreach(f IN LISTS PROGRAMA tabelas PAGINA)
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "no file at '${f}' (tests/pacote/CMakeLists.txt names it)")
  endif()
endforeach()

# The options in a text, each once, sorted.
function(pdv_opcoes_em texto saida)
  string(REGEX MATCHALL "(^|[^a-z0-9-])--?[a-z][a-z0-9-]*" achadas "${texto}")
  set(r "")
  foreach(a IN LISTS achadas)
    string(REGEX REPLACE "^[^-]+" "" a "${a}")
    list(APPEND r "${a}")
  endforeach()
  list(REMOVE_DUPLICATES r)
  list(SORT r)
  set(${saida} "${r}" PARENT_SCOPE)
endfunction()

# --help: the lines that list an option.
execute_process(COMMAND "${PROGRAMA}" --help OUTPUT_VARIABLE ajuda RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAMA} --help ended with ${rc}")
endif()
# (CMake lists split at ';' but not inside brackets.)
string(REGEX REPLACE "[][;]" "," ajuda "${ajuda}")
string(REPLACE "\n" ";" linhas "${ajuda}")
set(termos_ajuda "")
foreach(l IN LISTS linhas)
  # The option column: the leading options, up to two blanks or the end.
  if(l MATCHES "^  +(-[^ ,]*( [A-Z][A-Z,.]*)?(, -[^ ,]*( [A-Z][A-Z,.]*)?)*)( |$)")
    string(APPEND termos_ajuda " ${CMAKE_MATCH_1}")
  endif()
endforeach()
pdv_opcoes_em("${termos_ajuda}" da_ajuda)

# The option table: {"name", true|false, ..., 'x'}.
set(codigo "")
foreach(f IN LISTS tabelas)
  file(READ "${f}" texto)
  string(APPEND codigo "${texto}")
endforeach()
string(REGEX REPLACE "\\.opcao = (\"[a-z][a-z0-9-]*\")," "{\\1, true}," codigo "${codigo}")
string(REGEX MATCHALL "\\{\"[a-z][a-z0-9-]*\", (true|false)[^\n]*" entradas "${codigo}")
set(da_tabela --help -h)
foreach(e IN LISTS entradas)
  string(REGEX MATCH "^\\{\"([a-z][a-z0-9-]*)\"" _ "${e}")
  list(APPEND da_tabela "--${CMAKE_MATCH_1}")
  if(e MATCHES "'([A-Za-z])'\\}")
    list(APPEND da_tabela "-${CMAKE_MATCH_1}")
  endif()
endforeach()
list(LENGTH entradas n)
if(n EQUAL 0)
  message(FATAL_ERROR "no option table found in ${tabelas}")
endif()
list(REMOVE_DUPLICATES da_tabela)
list(SORT da_tabela)

# The page's Options section: the terms of its items.
file(READ "${PAGINA}" pagina)
string(REGEX REPLACE "[][;]" "," pagina "${pagina}")
string(REPLACE "\n" ";" linhas "${pagina}")
set(na_secao FALSE)
set(termos_pagina "")
foreach(l IN LISTS linhas)
  if(l MATCHES "^## ")
    if(l MATCHES "^## Options$")
      set(na_secao TRUE)
    else()
      set(na_secao FALSE)
    endif()
  elseif(na_secao AND l MATCHES "^- (`[^:]*`[^:]*):")
    string(APPEND termos_pagina " ${CMAKE_MATCH_1}")
  endif()
endforeach()
pdv_opcoes_em("${termos_pagina}" da_pagina)

set(falhas "")
foreach(fonte ajuda tabela)
  if(fonte STREQUAL "ajuda")
    set(lista "${da_ajuda}")
    set(nome "its --help")
  else()
    set(lista "${da_tabela}")
    set(nome "its option table (${tabelas})")
  endif()
  set(faltam "${lista}")
  list(REMOVE_ITEM faltam ${da_pagina})
  if(faltam)
    list(JOIN faltam " " faltam)
    string(APPEND falhas "\n  in ${nome} but not in the page's Options: ${faltam}")
  endif()
endforeach()
set(sobram "${da_pagina}")
list(REMOVE_ITEM sobram ${da_tabela})
if(sobram)
  list(JOIN sobram " " sobram)
  string(APPEND falhas "\n  in the page's Options but not taken by the tool: ${sobram}")
endif()
if(falhas)
  message(FATAL_ERROR "${PAGINA}:${falhas}")
endif()
list(LENGTH da_pagina n)
message(STATUS "${PAGINA}: the ${n} options of ${PROGRAMA} are all there")
