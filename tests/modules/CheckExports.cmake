# Fails unless the module's dynamic symbol table defines exactly EXPECTED.
# Usage: cmake -DMODULE=<file> -DEXPECTED=<a;b> -P CheckExports.cmake
execute_process(COMMAND nm -D --defined-only ${MODULE}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(defined "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] +" "" name "${line}")
  list(APPEND defined ${name})
endforeach()
list(SORT defined)
list(SORT EXPECTED)
if(NOT defined STREQUAL EXPECTED)
  message(FATAL_ERROR "exported: ${defined}; expected: ${EXPECTED}")
endif()
