# Builds the release package of a build tree with CPack, unpacks it into an
# empty folder and checks it as a user who downloaded only that file would:
# the files it must hold, every file its README lists, binaries without debug
# sections, the libraries' imports (tests/system_imports.txt), the example
# host run from the unpacked folder (under the emulator for the zips and the
# cross-built tarballs): its output for the bundled prices, the stream example's
# output (the same lines), and every reference vector through the packaged
# library; and the Pascal and C# bindings' test programs, built from the
# packaged files, against the packaged libraries, and on Linux the README's
# Pascal quick start compiled from the tarball as the README says. Given DOC
# (docs/windows-dll.md), also what it says of the zip: the files it holds and
# their sizes.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DPACKAGE=vossfilters-1.1.0-win32
#         -DVERSION=1.1.0 -DOBJDUMP=... [-DLIBDIR=lib] [-DDOC=docs/windows-dll.md]
#         [-DTESTS_DIR=<project>/tests -DBINDINGS_BUILD_DIR=<build>/tests/bindings
#         -DFPC=... -DMCS=... -DMONO=...] [-DREADME=<project>/README.md]
#         -P check_release_package.cmake -- [emulator...]
include(${CMAKE_CURRENT_LIST_DIR}/script_helpers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/system_imports.cmake)
require(BUILD_DIR WORK_DIR PACKAGE VERSION OBJDUMP)
arguments_after_dashes(emulator)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)
run(DIR ${WORK_DIR} ${CMAKE_CPACK_COMMAND} --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/packages)
if(PACKAGE MATCHES "-win(32|64)$")
    set(archive ${WORK_DIR}/packages/${PACKAGE}.zip)
else()
    set(archive ${WORK_DIR}/packages/${PACKAGE}.tar.gz)
endif()
if(NOT EXISTS ${archive})
    message(FATAL_ERROR "CPack made no ${archive}")
endif()
file(SIZE ${archive} archive_size)
run(DIR ${WORK_DIR}/unpacked ${CMAKE_COMMAND} -E tar xf ${archive})
file(GLOB top RELATIVE ${WORK_DIR}/unpacked ${WORK_DIR}/unpacked/*)
if(NOT top STREQUAL PACKAGE)
    message(FATAL_ERROR "the package should hold the one folder ${PACKAGE}, holds: ${top}")
endif()
set(root ${WORK_DIR}/unpacked/${PACKAGE})
file(GLOB_RECURSE files RELATIVE ${root} ${root}/*)

if(PACKAGE MATCHES "-win(32|64)$")
    set(required LICENSE CHANGELOG.md README-windows.txt reference_vectors.txt
        bin/vossfilters.dll bin/vossfilters_example.exe bin/sample_prices.txt
        include/vossfilters.h lib/libvossfilters.dll.a lib/vossfilters.def examples/host.c
        bin/vossfilters_stream.dll include/vossfilters_stream.h include/vossfilters_stream.hpp
        lib/libvossfilters_stream.dll.a lib/libvossfilters_stream.a lib/vossfilters_stream.def
        bin/vossfilters_stream_example.exe examples/stream_host.c include/VossFilters.pas include/VossFilters.cs)
    set(binaries bin/vossfilters.dll bin/vossfilters_stream.dll bin/vossfilters_example.exe
        bin/vossfilters_stream_example.exe)
else()
    if(NOT DEFINED LIBDIR)
        set(LIBDIR lib)
    endif()
    set(required share/doc/vossfilters/LICENSE share/doc/vossfilters/CHANGELOG.md include/vossfilters.h
        ${LIBDIR}/libvossfilters.so ${LIBDIR}/libvossfilters.so.1 ${LIBDIR}/libvossfilters.so.${VERSION}
        ${LIBDIR}/cmake/vossfilters/vossfiltersConfig.cmake ${LIBDIR}/pkgconfig/vossfilters.pc
        include/vossfilters_stream.h include/vossfilters_stream.hpp ${LIBDIR}/libvossfilters_stream.so.${VERSION}
        ${LIBDIR}/libvossfilters_stream.a ${LIBDIR}/pkgconfig/vossfilters_stream.pc
        ${LIBDIR}/libvossfilters_stream.so include/VossFilters.pas include/VossFilters.cs
        README-linux.txt reference_vectors.txt bin/vossfilters_example bin/vossfilters_stream_example
        bin/sample_prices.txt examples/host.c examples/stream_host.c)
    set(binaries ${LIBDIR}/libvossfilters.so.${VERSION} ${LIBDIR}/libvossfilters_stream.so.${VERSION}
        bin/vossfilters_example bin/vossfilters_stream_example)
endif()
foreach(file IN LISTS required)
    if(NOT EXISTS ${root}/${file})
        message(FATAL_ERROR "${PACKAGE} lacks ${file}; it holds: ${files}")
    endif()
endforeach()
# Every file and folder the package's README lists under "Files" is there.
if(PACKAGE MATCHES "-win(32|64)$")
    set(readme README-windows.txt)
else()
    set(readme README-linux.txt)
endif()
file(READ ${root}/${readme} text)
string(REPLACE "\r" "" text "${text}")
if(NOT text MATCHES "\nFiles\n-+\n(([^\n]*\n)+)[A-Z][^\n]*\n-+\n")
    message(FATAL_ERROR "${readme} has no section 'Files'")
endif()
string(REGEX REPLACE "\n[A-Z][^\n]*\n-+\n.*" "" section "${CMAKE_MATCH_1}")
# (Windows' backslashes as slashes first: one ending a name would escape the
# list's separator.)
string(REPLACE "\\" "/" section "${section}")
string(REGEX MATCHALL "[ (]((bin|include|lib|examples|share)/[A-Za-z0-9_./-]*|reference_vectors\\.txt)"
       listed "${section}")
set(unlisted)
foreach(name IN LISTS listed)
    string(SUBSTRING "${name}" 1 -1 name)
    if(NOT EXISTS ${root}/${name})
        list(APPEND unlisted ${name})
    endif()
endforeach()
list(LENGTH listed listed_count)
if(unlisted OR listed_count LESS 10)
    message(FATAL_ERROR "${readme} lists files the package does not hold: ${unlisted} (of ${listed})")
endif()
message(STATUS "${readme}: the ${listed_count} files and folders it lists are there")

foreach(file IN LISTS files)
    if(file MATCHES "gtest|gmock|googletest|benchmark|/test_")
        message(FATAL_ERROR "${PACKAGE} holds ${file}, which belongs to the build, not the release")
    endif()
endforeach()

# Stripped: no debug sections left in the shipped binaries.
foreach(file IN LISTS binaries)
    run(DIR ${root} ${OBJDUMP} -h ${root}/${file})
    if(run_output MATCHES "\\.debug")
        message(FATAL_ERROR "${file} keeps debug sections:\n${run_output}")
    endif()
    file(SIZE ${root}/${file} size)
    message(STATUS "${file}: ${size} bytes")
endforeach()

# The packaged libraries take from the system what tests/system_imports.txt
# gives them, and nothing else.
foreach(file IN LISTS binaries)
    if(file MATCHES "vossfilters(_stream)?\\.(dll|so\\.)")
        system_imports_check(${OBJDUMP} ${root}/${file} faults)
        if(faults)
            message(FATAL_ERROR "the packaged ${faults}")
        endif()
    endif()
endforeach()

if(PACKAGE MATCHES "-win(32|64)$")
    run(DIR ${root} ${OBJDUMP} -h ${root}/bin/vossfilters.dll)
    if(NOT run_output MATCHES "\\.rsrc")
        message(FATAL_ERROR "the packaged DLL lost its version resource")
    endif()
    # Stripping leaves the export table as it was: two names, two addresses.
    run(DIR ${root} ${OBJDUMP} -p ${root}/bin/vossfilters.dll)
    if(NOT run_output MATCHES "Export Address Table[ \t]+00000002\n[ \t]*\\[Name Pointer/Ordinal\\] Table[ \t]+00000002"
       OR NOT run_output MATCHES "\\[ *0\\] Voss\n" OR NOT run_output MATCHES "\\[ *1\\] WideBandPassFilter\n")
        message(FATAL_ERROR "the packaged DLL's export table is not Voss and WideBandPassFilter alone:\n${run_output}")
    endif()
endif()

# From the unpacked folder alone: the program finds the library (beside it
# in a zip; in the tarball's lib/ through its run path) and the prices beside
# itself, the vectors file is given relative to the package root.
if(PACKAGE MATCHES "-win(32|64)$")
    set(exe .exe)
    set(loaded "${PACKAGE}[\\/]bin[\\/]vossfilters\\.dll")
else()
    set(exe)
    set(loaded "${PACKAGE}/(bin/\\.\\./)?${LIBDIR}/libvossfilters\\.so\\.1")
endif()
run(DIR ${root} ${emulator} ${root}/bin/vossfilters_example${exe})
if(NOT run_output MATCHES "^# 300 bars, period 20, predict 1\n# bar price bandpass voss\n0 100.2200 0.000000 0.000000\n")
    message(FATAL_ERROR "the packaged example host printed:\n${run_output}")
endif()
# The stream example: after its own first line, the same lines bar by bar.
string(REGEX REPLACE "^[^\n]*\n" "" batch_lines "${run_output}")
run(DIR ${root} ${emulator} ${root}/bin/vossfilters_stream_example${exe})
string(REGEX REPLACE "^[^\n]*\n" "" stream_lines "${run_output}")
if(NOT stream_lines STREQUAL batch_lines OR NOT run_output MATCHES "^# bars one at a time, period 20, predict 1\n")
    message(FATAL_ERROR "the packaged stream example's lines differ from the example host's:\n${run_output}")
endif()
run(DIR ${root} ${emulator} ${root}/bin/vossfilters_example${exe} --check reference_vectors.txt)
if(NOT run_output MATCHES "^library: [^\n]*${loaded}\nreference vectors: all [0-9]+ cases match bit for bit\n$")
    message(FATAL_ERROR "the packaged example host's check of the reference vectors:\n${run_output}")
endif()
string(STRIP "${run_output}" check_output)
message(STATUS "${check_output}")

set(expect_bindings "\nall [0-9]+ cases bit for bit: [^\n]+\n$")
if(PACKAGE MATCHES "-win(32|64)$" AND DEFINED BINDINGS_BUILD_DIR)
    # The bindings' test programs built from the zip's include/ with the
    # Windows tools of tests/bindings/ (where that build made them), put
    # beside the DLLs in bin/ as a host program is, run from the package root.
    if(PACKAGE MATCHES "-win32$")
        set(fpc_target -Twin32 -Pi386)
    else()
        set(fpc_target -Twin64 -Px86_64)
    endif()
    set(fpc_dir ${BINDINGS_BUILD_DIR}/pascal/fpc)
    if(EXISTS ${fpc_dir}/compiler.txt)
        file(READ ${fpc_dir}/compiler.txt compiler)
        file(MAKE_DIRECTORY ${WORK_DIR}/pascal)
        run(${compiler} -n ${fpc_target} -Fu${fpc_dir}/units -v0 -l- -Sew -O2 -Mobjfpc -Fu${root}/include
            -FU${WORK_DIR}/pascal -o${root}/bin/pascal_bindings.exe ${TESTS_DIR}/bindings/pascal_bindings.pas)
        run(DIR ${root} ${emulator} ${root}/bin/pascal_bindings.exe reference_vectors.txt)
        if(NOT run_output MATCHES "${expect_bindings}")
            message(FATAL_ERROR "the packaged Pascal unit's test program printed:\n${run_output}")
        endif()
        message(STATUS "include/VossFilters.pas against bin/: all cases match")
    endif()
    set(dotnet ${BINDINGS_BUILD_DIR}/dotnet/runtime/package/dotnet.exe)
    if(PACKAGE MATCHES "-win32$" AND EXISTS ${dotnet} AND DEFINED MCS)
        run(${MCS} -nologo -noconfig -r:System.dll -warnaserror+ -out:${root}/bin/BindingsTest.exe
            ${root}/include/VossFilters.cs ${TESTS_DIR}/bindings/BindingsTest.cs)
        configure_file(${TESTS_DIR}/bindings/BindingsTest.runtimeconfig.json ${root}/bin/ COPYONLY)
        run(DIR ${root} ${emulator} ${dotnet} bin/BindingsTest.exe reference_vectors.txt)
        if(NOT run_output MATCHES "${expect_bindings}")
            message(FATAL_ERROR "the packaged C# file's test program printed:\n${run_output}")
        endif()
        message(STATUS "include/VossFilters.cs against bin/ on .NET: all cases match")
    endif()
endif()
# The bindings as a user takes them from the tarball: the test programs of
# tests/bindings/ built from the packaged unit and C# file, run against the
# packaged libraries.
if(DEFINED TESTS_DIR AND NOT PACKAGE MATCHES "-win(32|64)$")
    set(vectors ${TESTS_DIR}/data/reference_vectors.txt)
    if(DEFINED FPC)
        file(MAKE_DIRECTORY ${WORK_DIR}/pascal)
        run(DIR ${WORK_DIR}/pascal ${FPC} -v0 -l- -Sew -O2 -Mobjfpc -Fu${root}/include -FU${WORK_DIR}/pascal
            -Fl${root}/${LIBDIR} -o${WORK_DIR}/pascal/pascal_bindings ${TESTS_DIR}/bindings/pascal_bindings.pas)
        run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${root}/${LIBDIR} ${WORK_DIR}/pascal/pascal_bindings ${vectors})
        if(NOT run_output MATCHES "${expect_bindings}")
            message(FATAL_ERROR "the packaged Pascal unit's test program printed:\n${run_output}")
        endif()
        message(STATUS "include/VossFilters.pas against ${LIBDIR}/: all cases match")
    endif()
    if(DEFINED MCS AND DEFINED MONO)
        file(MAKE_DIRECTORY ${WORK_DIR}/dotnet)
        run(${MCS} -nologo -noconfig -r:System.dll -warnaserror+ -out:${WORK_DIR}/dotnet/BindingsTest.exe ${root}/include/VossFilters.cs
            ${TESTS_DIR}/bindings/BindingsTest.cs)
        run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${root}/${LIBDIR} ${MONO} ${WORK_DIR}/dotnet/BindingsTest.exe ${vectors})
        if(NOT run_output MATCHES "${expect_bindings}")
            message(FATAL_ERROR "the packaged C# file's test program printed:\n${run_output}")
        endif()
        message(STATUS "include/VossFilters.cs against ${LIBDIR}/: all cases match")
    endif()
endif()
# The README's Pascal quick start, compiled from the tarball with the
# README's own commands: first with -FU, which must leave include/ as it
# was, then plain, which puts the unit's .o and .ppu there; run against the
# packaged libraries.
if(DEFINED FPC AND DEFINED README AND NOT PACKAGE MATCHES "-win(32|64)$")
    file(READ ${README} text)
    if(NOT text MATCHES "\n## Quick start: Delphi and Free Pascal\n([^#]|#[^#])*\n```pascal\n(([^`]|`[^`])*)```\n")
        message(FATAL_ERROR "${README}: no Pascal program under 'Quick start: Delphi and Free Pascal'")
    endif()
    set(quick_start ${WORK_DIR}/quick_start)
    file(MAKE_DIRECTORY ${quick_start}/units)
    file(WRITE ${quick_start}/demo.pas "${CMAKE_MATCH_2}")
    foreach(command "fpc -Fu<package>/include -Fl<package>/lib -FUunits demo.pas"
                    "fpc -Fu<package>/include -Fl<package>/lib demo.pas")
        string(FIND "${text}" "${command}" at)
        if(at LESS 0)
            message(FATAL_ERROR "${README} no longer gives the command '${command}'")
        endif()
        string(REPLACE "<package>/lib" "${root}/${LIBDIR}" command "${command}")
        string(REPLACE "<package>" "${root}" command "${command}")
        separate_arguments(command UNIX_COMMAND "${command}")
        list(REMOVE_AT command 0)
        file(REMOVE ${quick_start}/demo)
        run(DIR ${quick_start} ${FPC} ${command})
        file(GLOB compiled ${root}/include/*.o ${root}/include/*.ppu)
        if(command MATCHES "-FUunits")
            if(compiled)
                message(FATAL_ERROR "with -FU the compiler still wrote into include/: ${compiled}")
            endif()
        elseif(NOT compiled)
            message(FATAL_ERROR "plain fpc wrote no VossFilters.ppu into include/, as the README says it does")
        endif()
        run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${root}/${LIBDIR} ${quick_start}/demo)
        if(NOT run_output MATCHES "^ ?-?[0-9.E+-]+\n ?-?[0-9.E+-]+ TRUE\n$")
            message(FATAL_ERROR "the README's Pascal quick start printed:\n${run_output}")
        endif()
    endforeach()
    message(STATUS "the README's Pascal quick start, compiled from the tarball as it says, ran")
endif()
message(STATUS "${archive}: ${archive_size} bytes")

if(DEFINED DOC)
    # What docs/windows-dll.md says of this zip. Its table of the package's
    # files: every file of the zip in a row (by name, or under a folder
    # named with a trailing /), every name of the table in the zip.
    file(READ ${DOC} doc)
    string(FIND "${doc}" "\n## The package\n" start)
    if(start LESS 0)
        message(FATAL_ERROR "${DOC} has no section 'The package'")
    endif()
    string(SUBSTRING "${doc}" ${start} -1 section)
    string(REGEX REPLACE "^(\n## The package\n([^\n]|\n[^#]|\n#[^#])*).*" "\\1" section "${section}")
    string(REGEX MATCHALL "\n\\| [^|\n]+ \\|" cells "${section}")
    set(listed)
    foreach(cell IN LISTS cells)
        string(REGEX MATCHALL "`[^`]+`" names "${cell}")
        foreach(name IN LISTS names)
            string(REPLACE "`" "" name "${name}")
            if(name MATCHES "^[A-Za-z_.-]+(/[A-Za-z0-9_.-]+)*/?$" AND NOT name STREQUAL "File")
                list(APPEND listed ${name})
            endif()
        endforeach()
    endforeach()
    set(unlisted)
    set(covered)
    foreach(file IN LISTS files)
        set(found OFF)
        foreach(name IN LISTS listed)
            string(LENGTH "${name}" length)
            if(name MATCHES "/$")
                string(SUBSTRING "${file}" 0 ${length} head)
            else()
                set(head "${file}")
            endif()
            if(head STREQUAL name)
                set(found ON)
                list(APPEND covered ${name})
            endif()
        endforeach()
        if(NOT found)
            list(APPEND unlisted ${file})
        endif()
    endforeach()
    set(missing ${listed})
    if(covered)
        list(REMOVE_ITEM missing ${covered})
    endif()
    if(unlisted OR missing)
        message(FATAL_ERROR "${DOC}, 'The package', and the zip differ:\n"
                "  in the zip, not in the table: ${unlisted}\n  in the table, not in the zip: ${missing}")
    endif()
    file(STRINGS ${root}/reference_vectors.txt cases REGEX "^case ")
    list(LENGTH cases case_count)
    if(NOT section MATCHES "the exact outputs of ${case_count} calls")
        message(FATAL_ERROR "${DOC}, 'The package': the vectors file holds ${case_count} calls, not the number given")
    endif()

    # Its sizes table: each figure of this bitness within 10% of the file's.
    if(PACKAGE MATCHES "-win32$")
        set(column 1)
    else()
        set(column 2)
    endif()
    set(sizes
        "`vossfilters.dll` in the build tree|${BUILD_DIR}/bin/vossfilters.dll"
        "`vossfilters.dll` in the zip, stripped|${root}/bin/vossfilters.dll"
        "`vossfilters_stream.dll` in the build tree|${BUILD_DIR}/bin/vossfilters_stream.dll"
        "`vossfilters_stream.dll` in the zip, stripped|${root}/bin/vossfilters_stream.dll"
        "the zip|${archive}")
    set(faults)
    foreach(row IN LISTS sizes)
        string(REPLACE "|" ";" row "${row}")
        list(GET row 0 label)
        list(GET row 1 path)
        file(SIZE ${path} size)
        string(REPLACE "." "\\." pattern "${label}")
        if(NOT doc MATCHES "\n\\| ${pattern} \\| ([0-9,]+) \\| ([0-9,]+) \\|\n")
            message(FATAL_ERROR "${DOC} has no row '| ${label} | 32-bit | 64-bit |'")
        endif()
        string(REPLACE "," "" documented "${CMAKE_MATCH_${column}}")
        math(EXPR low "${documented} - ${documented} / 10")
        math(EXPR high "${documented} + ${documented} / 10")
        message(STATUS "${label}: ${size} bytes (the docs: ${documented})")
        if(size LESS low OR size GREATER high)
            string(APPEND faults "\n  ${label}: ${size} bytes, the docs give ${documented}")
        endif()
    endforeach()
    if(faults)
        message(FATAL_ERROR "sizes more than 10% away from ${DOC}:${faults}\n"
                "Measure them again on both builds (this test prints them) and write them there.")
    endif()
endif()
