# Writes the manual as it is installed in share/doc/pdvhost: the README with
# docs/ beside it, as in the source tree, so that the links between pages
# hold, and the pages those link to. Run by the build (cmake -P):
#
#   cmake -DFONTE=SOURCE_DIR -DSAIDA=OUT_DIR -DARQUIVOS="README.md;docs/x.md;..."
#         -P manual_instalado.cmake
#
# A Markdown page is copied with what is the source tree's alone taken out:
# the lines from "<!-- source: begin -->" to "<!-- source: end -->" are left
# out (the two commands, run.sh), a line "<!-- installed: TEXT -->" becomes
# TEXT, and in the README the programs built in build/run/tools/ are named as
# installed (on the PATH). Every other file is copied as it is.

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${SAIDA}")
foreach(relativo IN LISTS ARQUIVOS)
  set(entrada "${FONTE}/${relativo}")
  set(saida "${SAIDA}/${relativo}")
  if(NOT relativo MATCHES "\\.md$")
    configure_file("${entrada}" "${saida}" COPYONLY)
    continue()
  endif()
  # Read line by line as bytes: file(STRINGS) would drop the empty lines and
  # a list would take a ";" or a "\" of the text for its own.
  file(READ "${entrada}" texto)
  set(resultado "")
  set(na_fonte OFF)
  while(NOT texto STREQUAL "")
    string(FIND "${texto}" "\n" fim)
    if(fim EQUAL -1)
      set(linha "${texto}")
      set(texto "")
    else()
      string(SUBSTRING "${texto}" 0 ${fim} linha)
      math(EXPR fim "${fim} + 1")
      string(SUBSTRING "${texto}" ${fim} -1 texto)
    endif()
    if(linha STREQUAL "<!-- source: begin -->")
      set(na_fonte ON)
    elseif(linha STREQUAL "<!-- source: end -->")
      set(na_fonte OFF)
    elseif(na_fonte)
    elseif(linha MATCHES "^<!-- installed: (.*) -->$")
      string(APPEND resultado "${CMAKE_MATCH_1}\n")
    else()
      string(APPEND resultado "${linha}\n")
    endif()
  endwhile()
  if(na_fonte)
    message(FATAL_ERROR "${relativo}: a \"<!-- source: begin -->\" without its end")
  endif()
  if(relativo STREQUAL "README.md")
    string(REPLACE "build/run/tools/" "" resultado "${resultado}")
  endif()
  file(WRITE "${saida}" "${resultado}")
endforeach()
