# Writes a C++ source that defines each fixed statement of the screens from its SQL file, so the
# library carries the very text that tests and benchmarks read from the same files.
# Usage: cmake -DOUTPUT=<file.cpp> -DNAMESPACE=<ns> -DHEADER=<include> -DINPUTS=<a.sql;b.sql> -P embed_statements.cmake
# A file lote_entrada.sql defines kLoteEntrada.
set(delimiter "KORVA_SQL")
set(body "")
foreach(input IN LISTS INPUTS)
  file(READ "${input}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${input} contains the literal delimiter )${delimiter}\"")
  endif()
  # The statement without the file's final line break.
  string(REGEX REPLACE "\n$" "" text "${text}")
  get_filename_component(stem "${input}" NAME_WE)
  string(REPLACE "_" ";" words "${stem}")
  set(name "k")
  foreach(word IN LISTS words)
    string(SUBSTRING "${word}" 0 1 first)
    string(SUBSTRING "${word}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND name "${first}${rest}")
  endforeach()
  string(APPEND body "const char* const ${name} = R\"${delimiter}(${text})${delimiter}\";\n\n")
endforeach()
set(content "// Generated at build time from the statement files; do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE} {

${body}}  // namespace ${NAMESPACE}
")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
