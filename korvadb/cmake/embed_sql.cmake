# Writes a C++ source holding SQL files as raw string literals, so the library carries its schema.
# Usage: cmake -DOUTPUT=<file.cpp> -DBASE=<dir> -DINPUTS=<a.sql;b.sql> -P embed_sql.cmake
# Names are the paths relative to BASE, with forward slashes.
set(delimiter "KORVA_SQL")
set(body "")
foreach(input IN LISTS INPUTS)
  file(READ "${input}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${input} contains the literal delimiter )${delimiter}\"")
  endif()
  file(RELATIVE_PATH name "${BASE}" "${input}")
  string(APPEND body "    {\"${name}\", R\"${delimiter}(${text})${delimiter}\"},\n")
endforeach()
set(content "// Generated at build time from korvadb/sql; do not edit.
#include \"embedded_sql.h\"

namespace korva::korvadb::detail {

namespace {
const EmbeddedSql kFiles[] = {
${body}};
}  // namespace

std::span<const EmbeddedSql> embeddedSqlFiles() { return kFiles; }

}  // namespace korva::korvadb::detail
")
# Rewrite only on change so that dependants do not rebuild needlessly.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
