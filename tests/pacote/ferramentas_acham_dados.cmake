# An installed pdvdados finds the shop's data files without being told: after
# `cmake --install` with a prefix of its own (no DESTDIR), PREFIX/bin/pdvdados
# checks PREFIX/etc/pdvhost, where the install put the samples.
#
#   cmake -DBUILD=build/default -DRAIZ=scratch -P ferramentas_acham_dados.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${RAIZ}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${RAIZ}"
                OUTPUT_VARIABLE saida ERROR_VARIABLE saida RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install --prefix ${RAIZ} ended with ${rc}:\n${saida}")
endif()

# The samples are sound: nothing to say.
execute_process(COMMAND "${RAIZ}/bin/pdvdados" check
                OUTPUT_VARIABLE saida ERROR_VARIABLE erro RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT saida STREQUAL "")
  message(FATAL_ERROR "pdvdados check on the installed samples ended with ${rc}:\n${saida}${erro}")
endif()

# The shop's file with a fault: named where the install keeps it.
file(APPEND "${RAIZ}/etc/pdvhost/produto.txt" "00001 ARROZ\r\n")
execute_process(COMMAND "${RAIZ}/bin/pdvdados" check
                OUTPUT_VARIABLE saida ERROR_VARIABLE erro RESULT_VARIABLE rc)
string(FIND "${saida}" "${RAIZ}/etc/pdvhost/produto.txt:8: " onde)
if(NOT rc EQUAL 1 OR NOT onde EQUAL 0)
  message(FATAL_ERROR "pdvdados check did not name ${RAIZ}/etc/pdvhost/produto.txt (${rc}):\n"
                      "${saida}${erro}")
endif()
file(REMOVE_RECURSE "${RAIZ}")
