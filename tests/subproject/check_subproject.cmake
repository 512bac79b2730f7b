# The library as part of other projects, each configured from scratch:
#   1. a subproject (add_subdirectory) with no build type, shared, with the
#      example host: the consumer and the example run from the build tree,
#      and the filters are compiled optimised while the consumer is not;
#   2. a subproject in a Debug build with BUILD_SHARED_LIBS=OFF: a static
#      library linked into the consumer, which exports nothing from a DLL or
#      .so, installed and used again through find_package;
#   3. this project on its own with no build type and no GoogleTest: a
#      Release build whose configure warns that the tests are skipped.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DC_COMPILER=...
#         -DCXX_COMPILER=... -DNM=... -P check_subproject.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../script_helpers.cmake)
require(SOURCE_DIR WORK_DIR GENERATOR C_COMPILER CXX_COMPILER NM)

# The compile command of the first object whose source path matches `source`.
function(compile_command build source)
    file(READ ${build}/compile_commands.json commands)
    string(REGEX MATCH "\"command\": \"[^\"]*\",[ \n\t]*\"file\": \"[^\"]*${source}\"" entry "${commands}")
    if(NOT entry)
        message(FATAL_ERROR "no compile command for ${source} in ${build}")
    endif()
    set(command "${entry}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(common -G ${GENERATOR} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DVOSSFILTERS_SOURCE_DIR=${SOURCE_DIR})

# 1. Shared, no build type.
set(build ${WORK_DIR}/shared)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/subproject -B ${build} ${common} -DVOSSFILTERS_BUILD_EXAMPLES=ON)
run(${CMAKE_COMMAND} --build ${build})
run(${build}/consumer)
set(example ${build}/vossfilters/examples/vossfilters_example)
if(NOT EXISTS ${example} OR NOT EXISTS ${build}/vossfilters/examples/sample_prices.txt)
    message(FATAL_ERROR "the example host or its prices are not in ${build}/vossfilters/examples")
endif()
run(${example})
if(NOT run_output MATCHES "^# 300 bars, period 20, predict 1\n")
    message(FATAL_ERROR "example host as a subproject printed:\n${run_output}")
endif()
compile_command(${build} "filters/wide_band_pass_series.cpp")
if(NOT command MATCHES " -O3 ")
    message(FATAL_ERROR "the filters are not optimised without a build type: ${command}")
endif()
compile_command(${build} "tests/consumer/consumer.c")
if(command MATCHES " -O[1-3s] ")
    message(FATAL_ERROR "the consumer's own code got optimisation flags: ${command}")
endif()
message(STATUS "subproject, shared, no build type: consumer and example run; filters at -O3")

# 2. Static, Debug, then installed.
set(build ${WORK_DIR}/static)
set(prefix ${WORK_DIR}/static-prefix)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/subproject -B ${build} ${common}
    -DCMAKE_BUILD_TYPE=Debug -DBUILD_SHARED_LIBS=OFF -DVOSSFILTERS_INSTALL=ON)
run(${CMAKE_COMMAND} --build ${build})
file(GLOB shared_objects ${build}/vossfilters/src/*.so* ${build}/vossfilters/src/*.dll)
if(shared_objects OR NOT EXISTS ${build}/vossfilters/src/libvossfilters.a)
    message(FATAL_ERROR "BUILD_SHARED_LIBS=OFF: expected only libvossfilters.a, found ${shared_objects}")
endif()
run(${build}/consumer)
run(${NM} --defined-only ${build}/consumer)
if(NOT run_output MATCHES "[Tt] WideBandPassFilter\n" OR NOT run_output MATCHES "[Tt] Voss\n")
    message(FATAL_ERROR "the static library's entry points are not in the consumer")
endif()
compile_command(${build} "filters/voss_series.cpp")
if(NOT command MATCHES " -O3 ")
    message(FATAL_ERROR "static Debug build: the filters are not optimised: ${command}")
endif()
compile_command(${build} "interface/voss.cpp")
if(NOT command MATCHES " -O3 " OR NOT command MATCHES " -DVOSSFILTERS_STATIC ")
    message(FATAL_ERROR "static Debug build: entry point not optimised or not static: ${command}")
endif()
compile_command(${build} "tests/consumer/consumer.c")
if(NOT command MATCHES " -DVOSSFILTERS_STATIC " OR command MATCHES " -O[1-3s] ")
    message(FATAL_ERROR "the consumer should see VOSSFILTERS_STATIC and keep its Debug flags: ${command}")
endif()
run(${CMAKE_COMMAND} --install ${build} --prefix ${prefix})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${WORK_DIR}/static-consumer -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/static-consumer)
run(${WORK_DIR}/static-consumer/consumer)
message(STATUS "subproject, static, Debug: linked in, installed and found again; filters at -O3")

# 3. On its own without a build type, and as if GoogleTest were not
# installed (configure only).
set(build ${WORK_DIR}/top-level)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DVOSSFILTERS_BUILD_BENCHMARKS=OFF
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "a top-level configure without GoogleTest failed:\n${out}\n${err}")
endif()
string(REGEX REPLACE "[ \n]+" " " err_words "${err}")
if(NOT err_words MATCHES "GoogleTest not found .*tests skipped")
    message(FATAL_ERROR "no message that the tests are skipped:\n${err}")
endif()
file(STRINGS ${build}/CMakeCache.txt build_type REGEX "^CMAKE_BUILD_TYPE:")
if(NOT build_type STREQUAL "CMAKE_BUILD_TYPE:STRING=Release")
    message(FATAL_ERROR "a top-level configure without a build type gave ${build_type}")
endif()
message(STATUS "top level, no build type, no GoogleTest: Release, tests skipped with a warning")
