# What `cmake --install` puts under the prefix, in the places a desktop looks:
# the binary, the assets beside it in share/ (the binary finds them from its
# own location, so the installed tree can move), the desktop entry, the icons
# the asset tool draws, the AppStream metainfo, the man page, the changelog
# and the copyright. The same rules make the Debian package (scripts/package).
include(GNUInstallDirs)
set(QUILLOP_INSTALL_FILES ${CMAKE_CURRENT_LIST_DIR})

# Who the package names as its maintainer: Debian's own DEBFULLNAME and
# DEBEMAIL when set, else whoever the checkout commits as.
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  set(QUILLOP_DEFAULT_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  find_program(QUILLOP_GIT git)
  if(QUILLOP_GIT)
    execute_process(COMMAND ${QUILLOP_GIT} config user.name WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE QUILLOP_GIT_NAME OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${QUILLOP_GIT} config user.email WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE QUILLOP_GIT_EMAIL OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(QUILLOP_GIT_NAME AND QUILLOP_GIT_EMAIL MATCHES "@.+[.]")
    set(QUILLOP_DEFAULT_MAINTAINER "${QUILLOP_GIT_NAME} <${QUILLOP_GIT_EMAIL}>")
  else()
    set(QUILLOP_DEFAULT_MAINTAINER "The Quillop developers <quillop@example.org>")
  endif()
endif()
set(QUILLOP_PACKAGE_MAINTAINER "${QUILLOP_DEFAULT_MAINTAINER}" CACHE STRING
  "Name <address> of the Debian package's maintainer")

# A game's binary goes where Debian keeps games (/usr/games, on the default
# PATH); the assets are found from it all the same.
set(QUILLOP_INSTALL_GAMESDIR games CACHE STRING "Where the binary goes under the prefix")
install(TARGETS quillop RUNTIME DESTINATION ${QUILLOP_INSTALL_GAMESDIR})
install(DIRECTORY ${QUILLOP_ASSET_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quillop/assets)
install(FILES ${QUILLOP_INSTALL_FILES}/quillop.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUILLOP_INSTALL_FILES}/org.quillop.Quillop.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The man page compressed as Debian wants it (-n: no name or time inside, so
# the same tree gives the same bytes); the changelog is made from
# CHANGELOG.md (Changelog.cmake, below).
set(QUILLOP_DOC_DIR ${CMAKE_BINARY_DIR}/doc)
add_custom_command(OUTPUT ${QUILLOP_DOC_DIR}/quillop.6.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLOP_DOC_DIR}
  COMMAND gzip -9n -c ${QUILLOP_INSTALL_FILES}/quillop.6 > ${QUILLOP_DOC_DIR}/quillop.6.gz
  DEPENDS ${QUILLOP_INSTALL_FILES}/quillop.6
  COMMENT "Compressing the man page")
add_custom_target(quillop_docs ALL DEPENDS ${QUILLOP_DOC_DIR}/quillop.6.gz)
install(FILES ${QUILLOP_DOC_DIR}/quillop.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${QUILLOP_INSTALL_FILES}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillop)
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
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILLOP_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The dependencies are the runtime libraries the binary links, as
# dpkg-shlibdeps finds them, so apt brings exactly what the game needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The GL driver itself is loaded at run time, not linked.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_STRIP_FILES ON)
include(${CMAKE_CURRENT_LIST_DIR}/Changelog.cmake)
include(CPack)
