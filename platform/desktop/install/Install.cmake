# What `cmake --install` puts under the prefix, in the places a desktop looks:
# the binary, the assets beside it in share/ (the binary finds them from its
# own location, so the installed tree can move), the desktop entry, the icons
# the asset tool draws, the AppStream metainfo and the man page. The same
# rules make the Debian package (scripts/package).
include(GNUInstallDirs)
set(QUILLOP_INSTALL_FILES ${CMAKE_CURRENT_LIST_DIR})
install(TARGETS quillop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${QUILLOP_ASSET_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quillop/assets)
install(FILES ${QUILLOP_INSTALL_FILES}/quillop.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUILLOP_INSTALL_FILES}/org.quillop.Quillop.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${QUILLOP_INSTALL_FILES}/quillop.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
if(QUILLOP_ICON_DIR)
  install(DIRECTORY ${QUILLOP_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillop developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "portrait arcade shooter about a hero who fires gum")
set(CPACK_PACKAGE_DESCRIPTION "Steer the hero along the bottom of the screen; it fires gum upward as long
as it moves. Flocks, snakes and finally a boss come down. Play with the
mouse, a touch screen, the keyboard or a gamepad; every game is kept as a
replay.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Quillop developers <quillop@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The dependencies are the runtime libraries the binary links, as
# dpkg-shlibdeps finds them, so apt brings exactly what the game needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The GL driver itself is loaded at run time, not linked.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_STRIP_FILES ON)
include(${CMAKE_CURRENT_LIST_DIR}/Changelog.cmake)
include(CPack)
