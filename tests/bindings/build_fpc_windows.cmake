# Debian ships Free Pascal's run-time units for Linux only. Its sources
# (fpc-source) build the rest: for win32 the i386 compiler (ppcross386) and
# the win32 run-time units, for win64 the win64 units for the installed
# x86-64 compiler. Both then link Windows programs with their internal
# assembler and linker, no other tool needed. Writes into OUT:
#   OUT/bin/ppcross386 (win32 only), OUT/units/ (the run-time units), and
#   OUT/compiler.txt, the compiler's path
#
#   cmake -DFPC=/usr/bin/fpc -DSOURCE=/usr/share/fpcsrc/3.2.2 -DSYSTEM=win32|win64 -DOUT=<dir>
#         -P build_fpc_windows.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../script_helpers.cmake)
require(FPC SOURCE SYSTEM OUT)

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/bin ${OUT}/units ${OUT}/build)

if(SYSTEM STREQUAL "win32")
    set(cpu i386)
    # The compiler's messages are generated from the installed compiler's
    # message file, which fpc-source does not carry.
    run(${FPC} -PB)
    string(STRIP "${run_output}" host_compiler)
    file(REAL_PATH ${host_compiler} host_compiler)
    get_filename_component(host_dir ${host_compiler} DIRECTORY)
    file(COPY ${SOURCE}/compiler DESTINATION ${OUT}/build)
    set(compiler_dir ${OUT}/build/compiler)
    run(DIR ${compiler_dir} ${FPC} -v0 -FU${OUT}/build -o${OUT}/bin/msg2inc utils/msg2inc.pp)
    run(DIR ${compiler_dir} ${OUT}/bin/msg2inc ${host_dir}/msg/errore.msg msg msg)
    run(DIR ${compiler_dir} ${FPC} -v0 -Fux86 -Fui386 -Fusystems -Fii386 -Fix86 -Fi. -FU${OUT}/build
        -di386 -O2 -Sg -Sc pp.pas -o${OUT}/bin/ppcross386)
    set(compiler ${OUT}/bin/ppcross386)
elseif(SYSTEM STREQUAL "win64")
    set(cpu x86_64)
    run(${FPC} -PB)
    string(STRIP "${run_output}" compiler)
else()
    message(FATAL_ERROR "SYSTEM is win32 or win64, not ${SYSTEM}")
endif()

# The run-time units, in the order of rtl/<target>/Makefile.fpc: system,
# heaptrc, objpas, then buildrtl, which uses every other unit.
file(COPY ${SOURCE}/rtl DESTINATION ${OUT}/build)
set(rtl ${OUT}/build/rtl/${SYSTEM})
set(compile ${compiler} -n -T${SYSTEM} -P${cpu} -v0 -O2 -FU${OUT}/units -Fu${OUT}/units
    -Fi../inc -Fi../${cpu} -Fi../win -Fi. -Fu../inc -Fu../${cpu} -Fu../win -Fu../objpas -Fu.)
run(DIR ${rtl} ${compile} -Us -Sg system.pp)
run(DIR ${rtl} ${compile} ../inc/heaptrc.pp)
run(DIR ${rtl} ${compile} -I../objpas ../objpas/objpas.pp)
run(DIR ${rtl} ${compile} -Fi../objpas/sysutils -Fi../objpas/classes -I../objpas -I../win/wininc -Fu../win/wininc
    -I../inc buildrtl.pp)
file(REMOVE_RECURSE ${OUT}/build)
file(WRITE ${OUT}/compiler.txt "${compiler}")
message(STATUS "Free Pascal for ${SYSTEM}: ${compiler} with the units in ${OUT}/units")
