# Writes OUT: a C++ file defining FUNCTION() that returns the numbered SQL
# files of DIR (NNNN_name.sql) in order, so the server carries its schema.
file(GLOB sql_files ${DIR}/*.sql)
list(SORT sql_files)
set(body "")
foreach(sql_file ${sql_files})
  get_filename_component(name ${sql_file} NAME_WE)
  string(REGEX MATCH "^[0-9]+" number ${name})
  math(EXPR version "${number}")
  file(READ ${sql_file} sql)
  string(APPEND body "        {${version}, \"${name}\", R\"QUILLOPSQL(${sql})QUILLOPSQL\"},\n")
endforeach()
file(WRITE ${OUT}.tmp "#include \"board/store/Migration.h\"\n\nnamespace board {\n\nconst std::vector<Migration>& ${FUNCTION}() {\n    static const std::vector<Migration> migrations = {\n${body}    };\n    return migrations;\n}\n\n}  // namespace board\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
