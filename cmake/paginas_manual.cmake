# The manual pages, section 1, of the programs this build makes: written in
# docs/man/NAME.1.md (Markdown, read as they are in the repository and
# linked from the manual in docs/), turned into roff by
# cmake/markdown_para_roff.cmake and gzipped without a name or time stamp
# (gzip -n), installed in share/man/man1. Included by the top-level
# CMakeLists.txt after the programs' directories.

find_program(PDV_GZIP gzip REQUIRED)
set(_pdv_man ${CMAKE_BINARY_DIR}/man)
set(_pdv_paginas "")
foreach(_pdv_programa IN ITEMS pdvhost pdvterm pdvcarga pdvdados)
  if(NOT TARGET ${_pdv_programa})
    continue()
  endif()
  set(_pdv_fonte ${PROJECT_SOURCE_DIR}/docs/man/${_pdv_programa}.1.md)
  set(_pdv_pagina ${_pdv_man}/${_pdv_programa}.1)
  add_custom_command(
    OUTPUT ${_pdv_pagina}.gz
    COMMAND ${CMAKE_COMMAND} -DENTRADA=${_pdv_fonte} -DSAIDA=${_pdv_pagina}
            -DVERSAO=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/markdown_para_roff.cmake
    COMMAND ${PDV_GZIP} -n -9 -c ${_pdv_pagina} > ${_pdv_pagina}.gz
    DEPENDS ${_pdv_fonte} ${PROJECT_SOURCE_DIR}/cmake/markdown_para_roff.cmake
    COMMENT "Manual page ${_pdv_programa}(1)"
    VERBATIM)
  list(APPEND _pdv_paginas ${_pdv_pagina}.gz)
endforeach()
add_custom_target(pdv_manuais ALL DEPENDS ${_pdv_paginas})
install(FILES ${_pdv_paginas} DESTINATION share/man/man1)

# The manual the pages point to, beside the package's copyright file: the
# README with docs/ beside it, as in the source tree, and the pages they
# link to, written by cmake/manual_instalado.cmake without what is the
# source tree's alone (the test Manual.InstaladoComEnlaces checks its links).
file(GLOB _pdv_docs CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
     ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/man/*.md
     ${PROJECT_SOURCE_DIR}/docs/sale-session.*)
set(_pdv_manual_arquivos README.md ${_pdv_docs} docs/window.png bench/README.md
                         tests/fuzz/README.md)
list(TRANSFORM _pdv_manual_arquivos PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE _pdv_manual_fontes)
set(_pdv_manual ${CMAKE_BINARY_DIR}/manual)
add_custom_command(
  OUTPUT ${_pdv_manual}/README.md
  COMMAND ${CMAKE_COMMAND} -DFONTE=${PROJECT_SOURCE_DIR} -DSAIDA=${_pdv_manual}
          "-DARQUIVOS=${_pdv_manual_arquivos}" -P ${PROJECT_SOURCE_DIR}/cmake/manual_instalado.cmake
  DEPENDS ${_pdv_manual_fontes} ${PROJECT_SOURCE_DIR}/cmake/manual_instalado.cmake
  COMMENT "The manual as installed"
  VERBATIM)
add_custom_target(pdv_manual ALL DEPENDS ${_pdv_manual}/README.md)
install(DIRECTORY ${_pdv_manual}/ DESTINATION share/doc/pdvhost)
