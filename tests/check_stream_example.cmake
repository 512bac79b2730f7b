# The stream example host against the batch one, as a user would compare
# them: fed the bundled prices bar by bar it prints the batch example's lines
# to the digit; and a run stopped halfway with --state and resumed from the
# saved stream prints the same predictor values as one run over all bars.
#   cmake -DSTREAM=... -DBATCH=... -DPRICES=... -DWORK_DIR=... -P check_stream_example.cmake -- [emulator...]
include(${CMAKE_CURRENT_LIST_DIR}/script_helpers.cmake)
require(STREAM BATCH PRICES WORK_DIR)
arguments_after_dashes(emulator)

# The "bar price bandpass voss" lines, without the comment lines.
function(bar_lines text out)
    string(REGEX REPLACE "#[^\n]*\n" "" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

run(${emulator} ${BATCH} --input ${PRICES})
bar_lines("${run_output}" batch)
run(${emulator} ${STREAM} --input ${PRICES})
bar_lines("${run_output}" streamed)
if(NOT streamed STREQUAL batch)
    message(FATAL_ERROR "bar by bar:\n${streamed}\nbatch:\n${batch}")
endif()

# Halfway, saved, resumed: the predictor column (the band-pass of a resumed
# run starts afresh, so only the predictor is compared).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(STRINGS ${PRICES} prices)
list(LENGTH prices count)
math(EXPR half "${count} / 2")
list(SUBLIST prices 0 ${half} first)
list(SUBLIST prices ${half} -1 second)
string(REPLACE ";" "\n" first "${first}")
string(REPLACE ";" "\n" second "${second}")
file(WRITE ${WORK_DIR}/first.txt "${first}\n")
file(WRITE ${WORK_DIR}/second.txt "${second}\n")
run(DIR ${WORK_DIR} ${emulator} ${STREAM} --input first.txt --state voss.state)
bar_lines("${run_output}" resumed)
run(DIR ${WORK_DIR} ${emulator} ${STREAM} --input second.txt --state voss.state)
if(NOT run_output MATCHES "^# bars one at a time, period 20, predict 1, restored\n")
    message(FATAL_ERROR "the second run did not restore the stream:\n${run_output}")
endif()
bar_lines("${run_output}" rest)
string(APPEND resumed "${rest}")
string(REGEX REPLACE "([^ \n]+) ([^ \n]+) [^ \n]+ ([^ \n]+)\n" "\\1 \\2 \\3\n" resumed "${resumed}")
string(REGEX REPLACE "([^ \n]+) ([^ \n]+) [^ \n]+ ([^ \n]+)\n" "\\1 \\2 \\3\n" whole "${batch}")
if(NOT resumed STREQUAL whole)
    message(FATAL_ERROR "stopped and resumed:\n${resumed}\none run:\n${whole}")
endif()
message(STATUS "bar by bar and resumed from a saved stream: the batch example's ${count} bars")
