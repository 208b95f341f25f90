# Installs the shop's two data files, run by `cmake --install` (and by CPack,
# which installs through DESTDIR). The program reads usuario.txt and
# produto.txt from its own directory; there they are links to the shop's
# copies in the configuration directory:
#
#   prefix /usr (the Debian package): /etc/pdvhost
#   any other prefix (/usr/local, ...): PREFIX/etc/pdvhost
#
# A data file that is already there is the shop's and is never overwritten:
# only a missing one gets the sample. An install of the earlier layout, with
# the files themselves in the program's directory, has them moved to the
# configuration directory (or, when that already has its own, kept beside
# the link as NAME.anterior). The links are absolute, to the installed place
# (without DESTDIR), so that a staged install links where it will be.
#
# Set before it (install(CODE)): PDV_AMOSTRAS, the samples; PDV_DIR_PROGRAMA,
# the program's directory under the prefix.

if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" OR CMAKE_INSTALL_PREFIX STREQUAL "/")
  set(_pdv_config /etc/pdvhost)
else()
  set(_pdv_config ${CMAKE_INSTALL_PREFIX}/etc/pdvhost)
endif()
set(_pdv_programa ${CMAKE_INSTALL_PREFIX}/${PDV_DIR_PROGRAMA})
set(_pdv_raiz "$ENV{DESTDIR}")

file(MAKE_DIRECTORY "${_pdv_raiz}${_pdv_config}" "${_pdv_raiz}${_pdv_programa}")
foreach(_pdv_amostra IN LISTS PDV_AMOSTRAS)
  cmake_path(GET _pdv_amostra FILENAME _pdv_nome)
  set(_pdv_dado "${_pdv_raiz}${_pdv_config}/${_pdv_nome}")
  set(_pdv_elo "${_pdv_raiz}${_pdv_programa}/${_pdv_nome}")

  if(EXISTS "${_pdv_elo}" AND NOT IS_SYMLINK "${_pdv_elo}")
    if(EXISTS "${_pdv_dado}")
      message(STATUS "Keeping the earlier install's file as: ${_pdv_elo}.anterior")
      file(RENAME "${_pdv_elo}" "${_pdv_elo}.anterior")
    else()
      message(STATUS "Moving the earlier install's file: ${_pdv_elo} -> ${_pdv_dado}")
      file(COPY_FILE "${_pdv_elo}" "${_pdv_dado}")
      file(REMOVE "${_pdv_elo}")
    endif()
  endif()

  if(EXISTS "${_pdv_dado}")
    message(STATUS "Keeping the shop's: ${_pdv_dado}")
  else()
    # file(INSTALL) puts DESTDIR in front itself.
    file(INSTALL DESTINATION "${_pdv_config}" TYPE FILE
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${_pdv_amostra}")
  endif()

  message(STATUS "Installing: ${_pdv_elo} -> ${_pdv_config}/${_pdv_nome}")
  file(REMOVE "${_pdv_elo}")
  file(CREATE_LINK "${_pdv_config}/${_pdv_nome}" "${_pdv_elo}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_pdv_elo}")
endforeach()
