# Packaging: `cpack -G DEB` in a build directory makes a Debian package of
# what `cmake --install` puts in place (the program in /usr/lib/pdvhost, the
# shop's data files in /etc/pdvhost as configuration files, links in
# /usr/bin, a desktop entry and its icon, the manual pages, the copyright
# file and the changelog). Included once, at the end of the top-level
# CMakeLists.txt; it ends with include(CPack). The maintainer scripts, the
# copyright file, the changelog and lintian's overrides are in cmake/pacote/.

# Who answers for the package: the shop or the integrator that builds it for
# its PCs sets this (cmake -DPDV_MANTENEDOR="Name <address>").
set(PDV_MANTENEDOR "pdvhost maintainers <pdvhost@example.org>"
    CACHE STRING "The Debian package's Maintainer field: Name <address>")
# The package's revision of this version (1.0.0-1, 1.0.0-2, ...): a package
# built again from the same version with a higher revision upgrades it.
set(PDV_PACOTE_REVISAO 1 CACHE STRING "The Debian package's revision (the part after the hyphen)")
set(PDV_VERSAO_DEB ${PROJECT_VERSION}-${PDV_PACOTE_REVISAO})

set(CPACK_PACKAGE_NAME pdvhost)
set(CPACK_PACKAGE_VENDOR "pdvhost developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "host program for networked VT100 point-of-sale terminals")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[The host of a shop's counter terminals: networked VT100-class character
terminals, each with a scale on its serial port and printers on its ports.
One desktop window listens on a TCP port and drives up to 32 terminals,
running the sale dialogue on each: operator login, product, quantity or
weight from the scale, and the record of each item in the window's log and
on the terminal's printer. The operators and products are read from two
text files in /etc/pdvhost, which the shop edits.
.
The package also holds pdvterm, a counter terminal simulator for trying the
host without the hardware, pdvcarga, which checks that a site's PC and
network hold all the terminals at once, and pdvdados, which checks the two
data files and writes them from a spreadsheet's CSV.]=])
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PDV_PACOTE_REVISAO})
set(CPACK_PACKAGE_CONTACT "${PDV_MANTENEDOR}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed through DESTDIR with the prefix /usr itself, so that the data
# files' place, /etc/pdvhost, worked out from the prefix when installing,
# lands in the package.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts (the log box's context menu, unusual socket errors) in the
# desktop's language, the platform plugins (X, offscreen) that Qt's GUI
# library only recommends, and an Arial-metric font, which the window is laid
# out for; the libraries found by SHLIBDEPS (named as the building release
# names them) are added to it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation")
# setcap, which the package's postinst uses to let the program bind port 1001.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcap2-bin")

# The maintainer scripts (the postinst gives the program the right to bind
# port 1001; preinst and postinst keep the lists of an earlier install that
# had them in /usr/lib/pdvhost) and the list of configuration files, with
# the permissions dpkg expects of each.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/cmake/pacote/preinst ${PROJECT_SOURCE_DIR}/cmake/pacote/postinst
    ${PROJECT_SOURCE_DIR}/cmake/pacote/postrm ${PROJECT_SOURCE_DIR}/cmake/pacote/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The Debian changelog, gzipped without a name or time stamp (gzip -n), so
# that the same tree gives the same file; and the copyright file and
# lintian's overrides, installed by `cmake --install` as well.
set(_pdv_doc ${CMAKE_BINARY_DIR}/pacote)
configure_file(${PROJECT_SOURCE_DIR}/cmake/pacote/changelog.in ${_pdv_doc}/changelog.Debian @ONLY)
find_program(PDV_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${_pdv_doc}/changelog.Debian.gz
  COMMAND ${PDV_GZIP} -n -9 -c ${_pdv_doc}/changelog.Debian > ${_pdv_doc}/changelog.Debian.gz
  DEPENDS ${_pdv_doc}/changelog.Debian
  COMMENT "Compressing the Debian changelog"
  VERBATIM)
add_custom_target(pdv_changelog ALL DEPENDS ${_pdv_doc}/changelog.Debian.gz)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/pacote/copyright DESTINATION share/doc/pdvhost)
# The changelog and lintian's overrides are the Debian package's alone: they
# are installed for the prefix /usr, the package's (file(INSTALL) puts
# DESTDIR in front itself), and left out of an install to /usr/local or any
# other prefix, where no dpkg or lintian reads them.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/doc/pdvhost\" TYPE FILE
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES \"${_pdv_doc}/changelog.Debian.gz\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/lintian/overrides\" TYPE FILE
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ RENAME pdvhost FILES \"${PROJECT_SOURCE_DIR}/cmake/pacote/lintian-overrides\")
  endif()
")

include(CPack)
