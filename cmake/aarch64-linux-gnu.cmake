# Cross build for Linux on 64-bit Arm (aarch64) with Debian's cross compiler
# (g++-aarch64-linux-gnu). Programs are looked up on the build host, headers
# and libraries only in the target's tree; the tests run under user-mode QEMU
# (Debian: qemu-user-static) through CMAKE_CROSSCOMPILING_EMULATOR, which
# add_test and gtest_discover_tests use, with the target's C library from
# that tree (QEMU_LD_PREFIX: its -L would be read by CMake itself where a test
# script runs the emulator's command line).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(VOSSFILTERS_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
    if(VOSSFILTERS_QEMU_AARCH64)
        set(CMAKE_CROSSCOMPILING_EMULATOR
            ${CMAKE_COMMAND} -E env QEMU_LD_PREFIX=${CMAKE_FIND_ROOT_PATH} ${VOSSFILTERS_QEMU_AARCH64})
    endif()
endif()
