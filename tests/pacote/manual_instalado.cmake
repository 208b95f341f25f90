# The manual as `cmake --install` puts it in share/doc/pdvhost, for the
# package's prefix /usr and for /usr/local, each into a scratch root
# (DESTDIR): every link of it resolves (scripts/enlaces.sh), the pages the
# others link to are there, the installed README tells no one to run a
# script of the source tree, and the Debian package's own files (changelog,
# lintian's overrides) are installed for /usr alone.
#
#   cmake -DBUILD=build/default -DRAIZ=scratch -DFONTE=source_dir
#         -P manual_instalado.cmake

cmake_minimum_required(VERSION 3.25)

set(falhas "")
foreach(prefixo IN ITEMS /usr /usr/local)
  file(REMOVE_RECURSE "${RAIZ}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${RAIZ}"
                          ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefixo}"
                  OUTPUT_VARIABLE saida ERROR_VARIABLE saida RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install --prefix ${prefixo} ended with ${rc}:\n${saida}")
  endif()
  set(doc "${RAIZ}${prefixo}/share/doc/pdvhost")

  execute_process(COMMAND bash "${FONTE}/scripts/enlaces.sh" "${doc}"
                  OUTPUT_VARIABLE saida ERROR_VARIABLE saida RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    string(APPEND falhas "\n  ${prefixo}: broken links in the installed manual:\n${saida}")
  endif()

  foreach(pagina IN ITEMS README.md docs/kept-behaviour.md docs/window.png docs/development.md
                          docs/install.md docs/operating.md docs/man/pdvhost.1.md copyright)
    if(NOT EXISTS "${doc}/${pagina}")
      string(APPEND falhas "\n  ${prefixo}: share/doc/pdvhost/${pagina} is not installed")
    endif()
  endforeach()

  file(READ "${doc}/README.md" leiame)
  foreach(da_fonte IN ITEMS "scripts/run.sh" "scripts/test.sh" "build/run/" "source:")
    string(FIND "${leiame}" "${da_fonte}" onde)
    if(NOT onde EQUAL -1)
      string(APPEND falhas "\n  ${prefixo}: the installed README still says \"${da_fonte}\"")
    endif()
  endforeach()
  string(FIND "${leiame}" "Start **pdvhost** from the desktop's menu" onde)
  if(onde EQUAL -1)
    string(APPEND falhas "\n  ${prefixo}: the installed README does not say how to start pdvhost")
  endif()

  foreach(do_pacote IN ITEMS share/doc/pdvhost/changelog.Debian.gz share/lintian/overrides/pdvhost)
    if(prefixo STREQUAL "/usr" AND NOT EXISTS "${RAIZ}${prefixo}/${do_pacote}")
      string(APPEND falhas "\n  ${prefixo}: ${do_pacote} is not installed")
    elseif(NOT prefixo STREQUAL "/usr" AND EXISTS "${RAIZ}${prefixo}/${do_pacote}")
      string(APPEND falhas "\n  ${prefixo}: ${do_pacote}, the package's alone, is installed")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${RAIZ}")

if(falhas)
  message(FATAL_ERROR "the installed manual:${falhas}")
endif()
