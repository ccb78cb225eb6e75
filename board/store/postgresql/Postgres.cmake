#The PostgreSQL backend of the board's store, through libpq: its sources,
#its migrations embedded like SQLite's, and the define openBoardStore looks
#for.Included by board / CMakeLists.txt once quillop_board_store exists.
set(pg_migrations_cpp ${CMAKE_CURRENT_BINARY_DIR}/PostgresMigrations.cpp)
file(GLOB pg_migrations CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/migrations/*.sql)
add_custom_command(OUTPUT ${pg_migrations_cpp}
  COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_CURRENT_LIST_DIR}/migrations
          -DOUT=${pg_migrations_cpp} -DFUNCTION=postgresqlMigrations
          -P ${CMAKE_CURRENT_SOURCE_DIR}/store/EmbedMigrations.cmake
  DEPENDS ${pg_migrations} ${CMAKE_CURRENT_SOURCE_DIR}/store/EmbedMigrations.cmake
  COMMENT "Embedding the board's PostgreSQL migrations")
file(GLOB pg_store_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
target_sources(quillop_board_store PRIVATE ${pg_store_sources} ${pg_migrations_cpp})
target_link_libraries(quillop_board_store PUBLIC PkgConfig::LIBPQ)
target_compile_definitions(quillop_board_store PUBLIC QUILLOP_BOARD_WITH_POSTGRES=1)
set(QUILLOP_BOARD_WITH_POSTGRES ON PARENT_SCOPE)
