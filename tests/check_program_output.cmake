# Runs a program and fails unless it exits with 0 (or with STATUS, when given)
# and its standard output matches the regular expression EXPECT (and its
# standard error EXPECT_ERROR, when given). The command line follows "--", so
# an emulator (Wine for a cross build) can come first:
#   cmake "-DEXPECT=..." [-DSTATUS=n] ["-DEXPECT_ERROR=..."] -P check_program_output.cmake -- [emulator...] program [args...]
include(${CMAKE_CURRENT_LIST_DIR}/script_helpers.cmake)
arguments_after_dashes(command)
if(NOT command OR NOT DEFINED EXPECT)
    message(FATAL_ERROR "usage: cmake -DEXPECT=regex -P check_program_output.cmake -- program [args...]")
endif()

execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r" "" out "${out}")
string(REPLACE "\r" "" err "${err}")
if(NOT DEFINED STATUS)
    set(STATUS 0)
endif()
if(NOT status EQUAL STATUS)
    message(FATAL_ERROR "exit status ${status}\n${err}\n${out}")
endif()
if(NOT out MATCHES "${EXPECT}")
    message(FATAL_ERROR "output does not match \"${EXPECT}\":\n${out}\n${err}")
endif()
if(DEFINED EXPECT_ERROR AND NOT err MATCHES "${EXPECT_ERROR}")
    message(FATAL_ERROR "standard error does not match \"${EXPECT_ERROR}\":\n${err}")
endif()
string(LENGTH "${out}" length)
message(STATUS "ok, ${length} bytes of output")
