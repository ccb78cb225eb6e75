# The web build's libraries: FreeType, SQLite and pugixml from Debian's source
# packages built with emcc, and Debian's header-only nlohmann-json and stb,
# all under the prefix scripts/web-deps prints. The targets carry the names
# the native build gets from pkg-config, so the rest of the build is shared.
set(QUILLOP_WEB_DEPS_PREFIX "" CACHE PATH "The prefix scripts/web-deps built")
if(NOT EXISTS "${QUILLOP_WEB_DEPS_PREFIX}/lib/libsqlite3.a")
  message(FATAL_ERROR "QUILLOP_WEB_DEPS_PREFIX does not hold the web libraries: run scripts/build-web")
endif()

function(quillop_web_library name archive include_dir)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    IMPORTED_LOCATION "${QUILLOP_WEB_DEPS_PREFIX}/lib/${archive}"
    INTERFACE_INCLUDE_DIRECTORIES "${include_dir}")
endfunction()

quillop_web_library(PkgConfig::FREETYPE libfreetype.a "${QUILLOP_WEB_DEPS_PREFIX}/include/freetype2")
quillop_web_library(PkgConfig::SQLITE3 libsqlite3.a "${QUILLOP_WEB_DEPS_PREFIX}/include")
quillop_web_library(PkgConfig::PUGIXML libpugixml.a "${QUILLOP_WEB_DEPS_PREFIX}/include")

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${QUILLOP_WEB_DEPS_PREFIX}/include")
set(STB_INCLUDE_DIR "${QUILLOP_WEB_DEPS_PREFIX}/include/stb")
