# Helpers for the test scripts that run as `cmake -P`.

# require(VAR...): fails unless each variable was given (-DVAR=...).
function(require)
    foreach(var IN LISTS ARGN)
        if(NOT DEFINED ${var})
            message(FATAL_ERROR "${var} not set")
        endif()
    endforeach()
endfunction()

# arguments_after_dashes(OUT): the script's arguments after "--", such as a
# command line whose first words may be an emulator (Wine for a cross build).
function(arguments_after_dashes out)
    set(arguments)
    set(collect OFF)
    math(EXPR last "${CMAKE_ARGC} - 1")
    foreach(i RANGE ${last})
        if(collect)
            list(APPEND arguments "${CMAKE_ARGV${i}}")
        elseif(CMAKE_ARGV${i} STREQUAL "--")
            set(collect ON)
        endif()
    endforeach()
    set(${out} "${arguments}" PARENT_SCOPE)
endfunction()

# run([DIR dir] command [args...]): runs the command, in `dir` when given, and
# fails with its output unless it exits with 0. run_output is then its
# standard output, carriage returns removed.
function(run)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "DIR" "")
    set(directory)
    if(arg_DIR)
        set(directory WORKING_DIRECTORY ${arg_DIR})
    endif()
    execute_process(COMMAND ${arg_UNPARSED_ARGUMENTS} ${directory}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REPLACE "\r" "" out "${out}")
    if(NOT status EQUAL 0)
        string(REPLACE ";" " " command "${arg_UNPARSED_ARGUMENTS}")
        message(FATAL_ERROR "failed (${status}): ${command}\n${out}\n${err}")
    endif()
    set(run_output "${out}" PARENT_SCOPE)
endfunction()
