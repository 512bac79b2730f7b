# Fails unless the shared library's dynamic symbol table defines exactly the
# two entry points, and takes no cosine from the C library (its results must
# not depend on the installed libm). Run as:
#   cmake -DNM=... -DLIBRARY=... -P check_exports.cmake
cmake_minimum_required(VERSION 3.20)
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

execute_process(COMMAND ${NM} -D --undefined-only ${LIBRARY}
    OUTPUT_VARIABLE imports RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${imports}")
set(imported)
foreach(line IN LISTS lines)
    # "U cos@GLIBC_2.2.5": the name without its version.
    string(REGEX REPLACE "^.* ([^ @]+)(@.*)?$" "\\1" name "${line}")
    list(APPEND imported ${name})
endforeach()
foreach(name IN ITEMS cos cosf cosl sincos sincosf sincosl)
    if(name IN_LIST imported)
        message(FATAL_ERROR "${LIBRARY} imports ${name}: the coefficients must come from the library's own cosine")
    endif()
endforeach()
message(STATUS "imports: ${imported}")
