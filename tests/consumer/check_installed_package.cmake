# Installs a build tree into a fresh prefix, then builds and runs the consumer
# program against that prefix twice: with find_package (then also installed
# into a prefix of its own and run from there) and with pkg-config.
# Nothing outside the prefix is searched, so a stray system copy cannot pass.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONSUMER_DIR=... -DLIBDIR=lib
#         -DC_COMPILER=... -DCXX_COMPILER=... -DGENERATOR=... -DPKG_CONFIG=... -P check_installed_package.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../script_helpers.cmake)
require(BUILD_DIR WORK_DIR CONSUMER_DIR LIBDIR C_COMPILER CXX_COMPILER GENERATOR PKG_CONFIG)
if(NOT PKG_CONFIG)
    message(FATAL_ERROR "pkg-config not found (Debian: apt-get install pkg-config)")
endif()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The installed tree: header, versioned library with its links, package files.
foreach(file include/vossfilters.h include/vossfilters_stream.h include/vossfilters_stream.hpp
             ${LIBDIR}/libvossfilters.so ${LIBDIR}/libvossfilters.so.1
             ${LIBDIR}/libvossfilters_stream.so ${LIBDIR}/libvossfilters_stream.so.1
             ${LIBDIR}/libvossfilters_stream.a ${LIBDIR}/pkgconfig/vossfilters_stream.pc
             ${LIBDIR}/cmake/vossfilters/vossfiltersConfig.cmake
             ${LIBDIR}/cmake/vossfilters/vossfiltersConfigVersion.cmake
             ${LIBDIR}/pkgconfig/vossfilters.pc)
    if(NOT EXISTS ${prefix}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
# The Python package is installed only when asked for (--component Python).
file(GLOB_RECURSE python_files ${prefix}/*.py)
if(python_files)
    message(FATAL_ERROR "a plain install put Python files in the prefix: ${python_files}")
endif()
# The tarball's own files (its README, the vectors, the examples) come only
# with the package or their component: a prefix such as /usr/local gets none.
foreach(file README-linux.txt reference_vectors.txt examples bin/vossfilters_example bin/sample_prices.txt)
    if(EXISTS ${prefix}/${file})
        message(FATAL_ERROR "a plain install put the release tarball's ${file} in the prefix")
    endif()
endforeach()

# 1. CMake package.
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/with-cmake -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/with-cmake)
run(${WORK_DIR}/with-cmake/consumer)
message(STATUS "find_package: ${run_output}")
run(${WORK_DIR}/with-cmake/consumer_static)
message(STATUS "find_package, static: ${run_output}")
run(${WORK_DIR}/with-cmake/consumer_cpp11)
message(STATUS "find_package, C++11: ${run_output}")
# The consumer installed in a prefix of its own, run from there.
run(${CMAKE_COMMAND} --install ${WORK_DIR}/with-cmake --prefix ${WORK_DIR}/consumer-prefix)
run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${WORK_DIR}/consumer-prefix/bin/consumer)
message(STATUS "installed consumer: ${run_output}")

# 2. pkg-config, with the compiler called directly as a Makefile would.
set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/${LIBDIR}/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})
run(${PKG_CONFIG} --cflags --libs vossfilters vossfilters_stream)
separate_arguments(flags UNIX_COMMAND "${run_output}")
run(${PKG_CONFIG} --variable=libdir vossfilters)
string(STRIP "${run_output}" libdir)
run(${C_COMPILER} -std=c99 -Wall -Wextra -Wpedantic -Werror ${CONSUMER_DIR}/consumer.c
    ${flags} -Wl,-rpath,${libdir} -o ${WORK_DIR}/consumer-pkg-config)
run(${WORK_DIR}/consumer-pkg-config)
message(STATUS "pkg-config: ${run_output}")
