# Fails if the code of LIBRARY holds a fused multiply-add: the bits of every
# build come from separate multiplies and adds, rounded one by one, so none
# may be contracted (-ffp-contract=off), not in the kernels compiled for AVX
# or AVX-512 either. Read from the disassembly (objdump -d, the target's
# objdump for a cross build):
#   x86:         vfmadd..., vfmsub..., vfnmadd..., vfnmsub..., vfmaddsub...,
#                vfmsubadd... (FMA3, FMA4 and AVX-512 forms)
#   64-bit Arm:  fmadd, fmsub, fnmadd, fnmsub (scalar), fmla, fmls (vector)
#                and their widening, bfloat16 and SVE kin
# Run as: cmake -DOBJDUMP=... -DLIBRARY=... -P check_fused_multiply_add.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/script_helpers.cmake)
require(OBJDUMP LIBRARY)

run(${OBJDUMP} -d --no-show-raw-insn ${LIBRARY})
string(REGEX MATCHALL "\n *[0-9a-f]+:\t[a-z][a-z0-9.]*" instructions "${run_output}")
list(LENGTH instructions count)
if(count LESS 100)
    message(FATAL_ERROR "${LIBRARY}: only ${count} instructions read from the disassembly")
endif()
set(fused "^\n *[0-9a-f]+:\t(v?fn?m(add|sub)[a-z0-9]*|vfm(addsub|subadd)[a-z0-9]*|b?fn?ml[as][a-z0-9]*|fn?mad|fn?msb)(\\..*)?$")
set(found)
foreach(instruction IN LISTS instructions)
    if(instruction MATCHES "${fused}")
        list(APPEND found "${CMAKE_MATCH_1}")
    endif()
endforeach()
if(found)
    list(LENGTH found fused_count)
    list(REMOVE_DUPLICATES found)
    message(FATAL_ERROR "${LIBRARY}: ${fused_count} fused multiply-adds (${found}); -ffp-contract=off is lost somewhere")
endif()
get_filename_component(name ${LIBRARY} NAME)
string(REGEX MATCH "file format ([^\n]+)" format "${run_output}")
message(STATUS "${name} (${CMAKE_MATCH_1}): ${count} instructions, no fused multiply-add")
