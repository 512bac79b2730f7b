# Fails unless each binding imports exactly the functions the libraries
# export (and the Rust -sys crate declares exactly those): the names the headers declare (include/vossfilters.h,
# include/vossfilters_stream.h), which must also be those of the linker files
# (cmake/*.map, cmake/*.def). A function added to a header without a binding,
# or a binding of a name the library does not export, fails here.
#
#   cmake -DSOURCE_DIR=<project> -P check_imports.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../script_helpers.cmake)
require(SOURCE_DIR)

# names(OUT FILE REGEX): the first group of every match of REGEX in FILE, sorted.
function(names out file regex)
    file(READ ${file} text)
    string(REGEX MATCHALL "${regex}" matches "${text}")
    set(found)
    foreach(match IN LISTS matches)
        string(REGEX REPLACE "${regex}" "\\1" name "${match}")
        list(APPEND found ${name})
    endforeach()
    list(SORT found)
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# same(WHAT EXPECTED ACTUAL): fails with the names missing and the names extra.
function(same what expected actual)
    if(NOT "${expected}" STREQUAL "${actual}")
        set(missing ${expected})
        set(extra ${actual})
        if(actual)
            list(REMOVE_ITEM missing ${actual})
        endif()
        if(expected)
            list(REMOVE_ITEM extra ${expected})
        endif()
        message(FATAL_ERROR "${what}: missing [${missing}], not exported [${extra}], in all [${actual}]")
    endif()
endfunction()

# Per library: its header's functions (a name right after the calling
# convention, before "("; the pointer types put a "*" between), its version
# script (between "global:" and "local:"), its .def file (the names under
# EXPORTS), and what each binding imports from that library: Pascal's
# "external <library constant> name 'X'", C#'s "[DllImport(<library
# constant>, ...)] public static extern TYPE X(".
set(all)
foreach(library vossfilters vossfilters_stream)
    if(library STREQUAL "vossfilters")
        set(call VOSSFILTERS_CALL)
        set(pascal_library VossFiltersLibrary)
        set(csharp_library Library)
    else()
        set(call VOSSFILTERS_STREAM_CALL)
        set(pascal_library VossFiltersStreamLibrary)
        set(csharp_library StreamLibrary)
    endif()
    names(declared ${SOURCE_DIR}/include/${library}.h "${call}[ \t\r\n]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")

    file(READ ${SOURCE_DIR}/cmake/${library}.map map)
    string(REGEX REPLACE ".*global:(.*)local:.*" "\\1" map "${map}")
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" mapped "${map}")
    list(SORT mapped)
    same("cmake/${library}.map against include/${library}.h" "${declared}" "${mapped}")
    names(defined ${SOURCE_DIR}/cmake/${library}.def "\n[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]+@[0-9]+")
    same("cmake/${library}.def against include/${library}.h" "${declared}" "${defined}")

    names(pascal ${SOURCE_DIR}/bindings/pascal/VossFilters.pas "external ${pascal_library} name '([A-Za-z0-9_]+)'")
    same("bindings/pascal/VossFilters.pas from ${library}" "${declared}" "${pascal}")
    names(csharp ${SOURCE_DIR}/bindings/dotnet/VossFilters.cs
        "DllImport\\(${csharp_library},[^]]*\\][ \t\r\n]+public static extern [A-Za-z0-9_.]+ ([A-Za-z0-9_]+)\\(")
    same("bindings/dotnet/VossFilters.cs from ${library}" "${declared}" "${csharp}")
    list(APPEND all ${declared})
endforeach()

# Nothing imported in any other way.
list(SORT all)
names(pascal ${SOURCE_DIR}/bindings/pascal/VossFilters.pas "external [A-Za-z]+ name '([A-Za-z0-9_]+)'")
same("bindings/pascal/VossFilters.pas" "${all}" "${pascal}")
names(csharp ${SOURCE_DIR}/bindings/dotnet/VossFilters.cs "static extern [A-Za-z0-9_.]+ ([A-Za-z0-9_]+)\\(")
same("bindings/dotnet/VossFilters.cs" "${all}" "${csharp}")
# The Rust crate's raw declarations (its own test also holds each
# parameter to the headers).
names(rust ${SOURCE_DIR}/rust/vossfilters-sys/src/lib.rs "pub fn ([A-Za-z0-9_]+)\\(")
same("rust/vossfilters-sys/src/lib.rs" "${all}" "${rust}")
list(LENGTH all count)
message(STATUS "${count} functions, each imported once by both bindings from its library and declared once by the Rust crate: ${all}")
