# Fails unless every shared library in DIR (each lib*.so* that is a real
# file, not a symbolic link) loads on any Linux with glibc 2.17 or newer and
# takes from the system exactly what tests/system_imports.txt gives it: the
# one library libc.so.6 (no libm, no C++ run-time library), the listed
# symbols and no other, none with a glibc version newer than GLIBC_MAX. Read
# with objdump -p and -T (the target's objdump for a cross build). Run as:
#   cmake -DOBJDUMP=... -DDIR=... [-DGLIBC_MAX=2.17] -P check_linux_abi.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/script_helpers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/system_imports.cmake)
require(OBJDUMP DIR)
if(NOT DEFINED GLIBC_MAX)
    set(GLIBC_MAX 2.17)
endif()

file(GLOB candidates LIST_DIRECTORIES false "${DIR}/lib*.so*")
set(libraries)
foreach(candidate IN LISTS candidates)
    if(NOT IS_SYMLINK "${candidate}")
        list(APPEND libraries "${candidate}")
    endif()
endforeach()
if(NOT libraries)
    message(FATAL_ERROR "no shared library (lib*.so*) in ${DIR}")
endif()

set(faults)
foreach(library IN LISTS libraries)
    system_imports_check(${OBJDUMP} "${library}" fault ${GLIBC_MAX})
    if(fault)
        list(APPEND faults "${fault}")
    endif()
endforeach()

if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "imports other than tests/system_imports.txt gives:\n${text}")
endif()
message(STATUS "all ${DIR}/lib*.so* need libc.so.6 alone, glibc ${GLIBC_MAX} at most, and import the listed symbols")
