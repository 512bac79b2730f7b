# Fails unless the shared library's dynamic symbol table defines exactly the
# two entry points. Run as: cmake -DNM=... -DLIBRARY=... -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${table}")
set(names)
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* " "" name "${line}")
    list(APPEND names ${name})
endforeach()
list(SORT names)
if(NOT names STREQUAL "Voss;WideBandPassFilter")
    message(FATAL_ERROR "exported: ${names}; expected exactly Voss and WideBandPassFilter")
endif()
message(STATUS "exports: ${names}")
