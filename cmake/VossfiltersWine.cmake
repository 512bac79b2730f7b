# Runs the Windows programs of a cross build under Wine, through CTest's
# CMAKE_CROSSCOMPILING_EMULATOR (add_test and gtest_discover_tests use it).
# Each build tree gets a Wine prefix of its own, 32-bit for a 32-bit target,
# created here once so that tests running in parallel never race to make it.
if(NOT (CMAKE_CROSSCOMPILING AND WIN32) OR CMAKE_CROSSCOMPILING_EMULATOR)
    return()
endif()

# VOSSFILTERS_WINE=OFF: a build that runs nothing (a wheel's, a package's).
if(DEFINED VOSSFILTERS_WINE AND NOT VOSSFILTERS_WINE AND NOT VOSSFILTERS_WINE MATCHES "-NOTFOUND$")
    return()
endif()
find_program(VOSSFILTERS_WINE NAMES wine)
if(NOT VOSSFILTERS_WINE)
    message(WARNING "wine not found: the Windows test programs are built but cannot run")
    return()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(_vf_wine_arch win32)
else()
    set(_vf_wine_arch win64)
endif()
set(VOSSFILTERS_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-${_vf_wine_arch})
set(_vf_wine_env ${CMAKE_COMMAND} -E env
    WINEPREFIX=${VOSSFILTERS_WINE_PREFIX} WINEARCH=${_vf_wine_arch} WINEDEBUG=-all)

if(NOT EXISTS ${VOSSFILTERS_WINE_PREFIX}/system.reg)
    message(STATUS "Creating the Wine prefix ${VOSSFILTERS_WINE_PREFIX}")
    get_filename_component(_vf_wine_dir ${VOSSFILTERS_WINE} DIRECTORY)
    find_program(VOSSFILTERS_WINESERVER NAMES wineserver
        HINTS ${_vf_wine_dir} PATHS /usr/lib/wine NO_CACHE)
    # Without Mono and Gecko: nothing here needs them, and wineboot would
    # otherwise offer to download them.
    execute_process(COMMAND ${_vf_wine_env} WINEDLLOVERRIDES=mscoree,mshtml= ${VOSSFILTERS_WINE} wineboot --init
        RESULT_VARIABLE _vf_status OUTPUT_QUIET ERROR_QUIET)
    if(VOSSFILTERS_WINESERVER)
        # wineboot returns before the prefix is written out.
        execute_process(COMMAND ${_vf_wine_env} ${VOSSFILTERS_WINESERVER} --wait)
    endif()
    if(NOT _vf_status EQUAL 0 OR NOT EXISTS ${VOSSFILTERS_WINE_PREFIX}/system.reg)
        message(FATAL_ERROR "wineboot could not create ${VOSSFILTERS_WINE_PREFIX}")
    endif()
endif()

set(CMAKE_CROSSCOMPILING_EMULATOR
    ${_vf_wine_env} bash ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh ${VOSSFILTERS_WINE})
unset(_vf_wine_arch)
unset(_vf_wine_env)
