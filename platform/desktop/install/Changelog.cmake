# The package's changelog is made from the top CHANGELOG.md at build time
# (DebianChangelog.cmake says how), compressed as Debian wants it and put
# where a package's changelog goes. Included by Install.cmake after the
# package's name, maintainer and revision are set.
find_program(QUILLOP_GZIP gzip REQUIRED)
set(QUILLOP_CHANGELOG_SOURCE ${CMAKE_SOURCE_DIR}/CHANGELOG.md)
set(QUILLOP_DEBIAN_CHANGELOG ${CMAKE_BINARY_DIR}/debian/changelog)
add_custom_command(OUTPUT ${QUILLOP_DEBIAN_CHANGELOG}.gz
  COMMAND ${CMAKE_COMMAND} -DIN=${QUILLOP_CHANGELOG_SOURCE} -DOUT=${QUILLOP_DEBIAN_CHANGELOG}
          -DPACKAGE=${CPACK_PACKAGE_NAME} -DMAINTAINER=${CPACK_DEBIAN_PACKAGE_MAINTAINER}
          -DREVISION=${CPACK_DEBIAN_PACKAGE_RELEASE}
          -P ${CMAKE_CURRENT_LIST_DIR}/DebianChangelog.cmake
  # -n: no name or time stamp inside, so the same changelog packs the same bytes.
  COMMAND ${QUILLOP_GZIP} -9nkf ${QUILLOP_DEBIAN_CHANGELOG}
  DEPENDS ${QUILLOP_CHANGELOG_SOURCE} ${CMAKE_CURRENT_LIST_DIR}/DebianChangelog.cmake
  COMMENT "Writing the package's changelog from CHANGELOG.md"
  VERBATIM)
add_custom_target(quillop_changelog ALL DEPENDS ${QUILLOP_DEBIAN_CHANGELOG}.gz)
# A package with a Debian revision keeps changelog.Debian.gz; a native one changelog.gz.
if(CPACK_DEBIAN_PACKAGE_RELEASE)
  set(QUILLOP_CHANGELOG_NAME changelog.Debian.gz)
else()
  set(QUILLOP_CHANGELOG_NAME changelog.gz)
endif()
install(FILES ${QUILLOP_DEBIAN_CHANGELOG}.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME}
  RENAME ${QUILLOP_CHANGELOG_NAME})
