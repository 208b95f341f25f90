# `cmake --install` keeps the shop's data files: run twice into a scratch
# root (DESTDIR), for the package's prefix /usr (files in /etc/pdvhost) and
# for /usr/local (files in /usr/local/etc/pdvhost).
#
#   cmake -DBUILD=build/default -DRAIZ=scratch -DAMOSTRAS=samples
#         -P instalacao_mantem_dados.cmake
#
# The first install finds an install of the earlier layout (produto.txt the
# shop's own, a plain file in the program's directory): the file moves to the
# configuration directory, and usuario.txt comes from the samples. Between
# the two installs the shop edits usuario.txt there, and a plain usuario.txt
# turns up in the program's directory again. The second install keeps the
# edit, keeps that plain file as usuario.txt.anterior, and leaves both
# program-directory names as links to the configuration directory.

cmake_minimum_required(VERSION 3.25)

set(falhas "")
# Adds `texto` to the failures when `tem` is not `quer`.
macro(confere tem quer texto)
  if(NOT "${tem}" STREQUAL "${quer}")
    string(APPEND falhas "\n  ${caso}: ${texto}")
  endif()
endmacro()

function(instala prefixo)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${RAIZ}"
                          ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefixo}"
                  OUTPUT_VARIABLE saida ERROR_VARIABLE saida RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install --prefix ${prefixo} ended with ${rc}:\n${saida}")
  endif()
endfunction()

# Reads a file's bytes as hex, so that CR LF and Windows-1252 compare exactly.
function(le arquivo saida)
  if(EXISTS "${arquivo}")
    file(READ "${arquivo}" t HEX)
  else()
    set(t "(missing)")
  endif()
  set(${saida} "${t}" PARENT_SCOPE)
endfunction()

le("${AMOSTRAS}/usuario.txt" amostra_usuario)
string(HEX "00001 LOJA ANTIGA\r\n" da_loja)
string(HEX "00001 EDITADO\r\n" editado)
string(HEX "00007 DEIXADO\r\n" deixado)

foreach(caso IN ITEMS "/usr /etc/pdvhost" "/usr/local /usr/local/etc/pdvhost")
  separate_arguments(partes UNIX_COMMAND "${caso}")
  list(GET partes 0 prefixo)
  list(GET partes 1 config)
  set(programa "${RAIZ}${prefixo}/lib/pdvhost")
  file(REMOVE_RECURSE "${RAIZ}")

  # The earlier layout: the shop's produto.txt in the program's directory.
  file(MAKE_DIRECTORY "${programa}")
  file(WRITE "${programa}/produto.txt" "00001 LOJA ANTIGA\r\n")
  instala("${prefixo}")
  le("${RAIZ}${config}/produto.txt" t)
  confere("${t}" "${da_loja}" "the earlier install's produto.txt is not in ${config}")
  le("${RAIZ}${config}/usuario.txt" t)
  confere("${t}" "${amostra_usuario}" "usuario.txt is not the sample after the first install")

  # The shop edits usuario.txt; a plain one turns up beside the program.
  file(WRITE "${RAIZ}${config}/usuario.txt" "00001 EDITADO\r\n")
  file(REMOVE "${programa}/usuario.txt")
  file(WRITE "${programa}/usuario.txt" "00007 DEIXADO\r\n")
  instala("${prefixo}")
  le("${RAIZ}${config}/usuario.txt" t)
  confere("${t}" "${editado}" "the edited usuario.txt was overwritten")
  le("${RAIZ}${config}/produto.txt" t)
  confere("${t}" "${da_loja}" "the shop's produto.txt was overwritten")
  le("${programa}/usuario.txt.anterior" t)
  confere("${t}" "${deixado}" "the plain usuario.txt beside the program was not kept as .anterior")

  foreach(nome usuario.txt produto.txt)
    if(IS_SYMLINK "${programa}/${nome}")
      file(READ_SYMLINK "${programa}/${nome}" alvo)
    else()
      set(alvo "(not a link)")
    endif()
    confere("${alvo}" "${config}/${nome}"
            "${prefixo}/lib/pdvhost/${nome} leads to ${alvo}, not ${config}/${nome}")
  endforeach()
endforeach()
file(REMOVE_RECURSE "${RAIZ}")

if(falhas)
  message(FATAL_ERROR "cmake --install does not keep the shop's data files:${falhas}")
endif()
