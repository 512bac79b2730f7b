# Fails unless the shared library's dynamic symbol table defines exactly the
# functions its version script names (MAP: cmake/vossfilters.map gives the
# two entry points), and takes no cosine from the C library (its results must
# not depend on the installed libm). Run as:
#   cmake -DNM=... -DLIBRARY=... -DMAP=... -P check_exports.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/script_helpers.cmake)

# symbols(OPTION OUT): the names nm lists with OPTION, without their versions
# ("U cos@GLIBC_2.2.5" gives cos).
function(symbols option out)
    run(${NM} -D ${option} ${LIBRARY})
    string(REGEX MATCHALL "[^\n]+" lines "${run_output}")
    set(names)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^.* ([^ @]+)(@.*)?$" "\\1" name "${line}")
        list(APPEND names ${name})
    endforeach()
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The names between "global:" and "local:".
file(READ ${MAP} map)
string(REGEX REPLACE ".*global:(.*)local:.*" "\\1" map "${map}")
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" expected "${map}")
list(SORT expected)

symbols(--defined-only names)
list(SORT names)
if(NOT names STREQUAL expected)
    message(FATAL_ERROR "exported: ${names}; expected exactly ${expected}")
endif()
message(STATUS "exports: ${names}")

symbols(--undefined-only imported)
foreach(name IN ITEMS cos cosf cosl sincos sincosf sincosl)
    if(name IN_LIST imported)
        message(FATAL_ERROR "${LIBRARY} imports ${name}: the coefficients must come from the library's own cosine")
    endif()
endforeach()
message(STATUS "imports: ${imported}")
