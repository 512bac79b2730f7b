# Runs a program and fails unless it exits with 0 and its standard output
# matches the regular expression EXPECT. The command line follows "--", so an
# emulator (Wine for a cross build) can come first:
#   cmake "-DEXPECT=..." -P check_program_output.cmake -- [emulator...] program [args...]
set(command)
set(collect OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
    if(collect)
        list(APPEND command "${CMAKE_ARGV${i}}")
    elseif(CMAKE_ARGV${i} STREQUAL "--")
        set(collect ON)
    endif()
endforeach()
if(NOT command OR NOT DEFINED EXPECT)
    message(FATAL_ERROR "usage: cmake -DEXPECT=regex -P check_program_output.cmake -- program [args...]")
endif()

execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r" "" out "${out}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}\n${err}\n${out}")
endif()
if(NOT out MATCHES "${EXPECT}")
    message(FATAL_ERROR "output does not match \"${EXPECT}\":\n${out}\n${err}")
endif()
string(LENGTH "${out}" length)
message(STATUS "ok, ${length} bytes of output")
