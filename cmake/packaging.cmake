# Packaging: `cpack -G DEB` in a build directory makes a Debian package of
# what `cmake --install` puts in place (the program, its data files and logo
# in /usr/lib/pdvhost, a link in /usr/bin, a desktop entry). Included once,
# at the end of the top-level CMakeLists.txt; it ends with include(CPack).

set(CPACK_PACKAGE_NAME pdvhost)
set(CPACK_PACKAGE_VENDOR "pdvhost developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Host program for networked VT100 point-of-sale terminals")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "pdvhost developers <pdvhost@localhost>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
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

# After installation the program may bind ports below 1024 (the default port
# is 1001) without running as root.
set(_pdv_postinst ${CMAKE_BINARY_DIR}/debian/postinst)
file(WRITE ${_pdv_postinst} [=[#!/bin/sh
set -e
if [ "$1" = configure ] && command -v setcap >/dev/null 2>&1; then
  setcap 'cap_net_bind_service=+ep' /usr/lib/pdvhost/pdvhost || true
fi
]=])
file(CHMOD ${_pdv_postinst} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_pdv_postinst})

include(CPack)
