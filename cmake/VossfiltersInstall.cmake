# Install rules: the headers, the libraries, a relocatable CMake package
# (find_package(vossfilters CONFIG) gives vossfilters::vossfilters, the
# streams' vossfilters::vossfilters_stream and, beside a shared build,
# vossfilters::vossfilters_stream_static) and a pkg-config file for each. Every path is relative to the install prefix, so
# `cmake --install <build> --prefix <anywhere>` gives a working tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VOSSFILTERS_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/vossfilters
    CACHE STRING "Where the CMake package files go, relative to the prefix")

set(_vf_installed vossfilters vossfilters_stream)
if(TARGET vossfilters_stream_static)
    list(APPEND _vf_installed vossfilters_stream_static)
endif()
install(TARGETS ${_vf_installed} EXPORT vossfiltersTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/vossfilters.h ${PROJECT_SOURCE_DIR}/include/vossfilters_stream.h
        ${PROJECT_SOURCE_DIR}/include/vossfilters_stream.hpp
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)

install(EXPORT vossfiltersTargets
    NAMESPACE vossfilters::
    DESTINATION ${VOSSFILTERS_INSTALL_CMAKEDIR} COMPONENT Development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vossfiltersConfig.cmake.in
    ${PROJECT_BINARY_DIR}/vossfiltersConfig.cmake
    INSTALL_DESTINATION ${VOSSFILTERS_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vossfiltersConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vossfiltersConfig.cmake
              ${PROJECT_BINARY_DIR}/vossfiltersConfigVersion.cmake
    DESTINATION ${VOSSFILTERS_INSTALL_CMAKEDIR} COMPONENT Development)

# The .pc file finds the prefix from its own folder (${pcfiledir}), so it stays
# right whatever prefix the tree is installed or copied to.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(VOSSFILTERS_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
    file(RELATIVE_PATH _vf_up "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
    string(REGEX REPLACE "/$" "" _vf_up "${_vf_up}")
    set(VOSSFILTERS_PC_PREFIX "\${pcfiledir}/${_vf_up}")
    unset(_vf_up)
endif()
foreach(_vf_dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${_vf_dir}}")
        set(VOSSFILTERS_PC_${_vf_dir} "${CMAKE_INSTALL_${_vf_dir}}")
    else()
        set(VOSSFILTERS_PC_${_vf_dir} "\${prefix}/${CMAKE_INSTALL_${_vf_dir}}")
    endif()
endforeach()
# One .pc file for each library. A static library brings its definition and
# the maths library with it.
get_target_property(_vf_type vossfilters TYPE)
foreach(_vf_pc vossfilters vossfilters_stream)
    set(VOSSFILTERS_PC_NAME ${_vf_pc})
    set(VOSSFILTERS_PC_CFLAGS "")
    set(VOSSFILTERS_PC_LIBS "")
    if(_vf_type STREQUAL "STATIC_LIBRARY")
        string(TOUPPER ${_vf_pc} _vf_macro)
        set(VOSSFILTERS_PC_CFLAGS " -D${_vf_macro}_STATIC")
        if(UNIX AND NOT APPLE)
            set(VOSSFILTERS_PC_LIBS " -lm")
        endif()
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/vossfilters.pc.in
        ${PROJECT_BINARY_DIR}/${_vf_pc}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${_vf_pc}.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)
endforeach()
unset(_vf_type)
unset(_vf_macro)
unset(_vf_installed)

# The license and the changelog go with every installed tree and package: at
# the top of the Windows packages, under share/doc/vossfilters elsewhere.
if(WIN32)
    set(_vf_docdir .)
else()
    set(_vf_docdir ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    DESTINATION ${_vf_docdir} COMPONENT Runtime)

if(WIN32)
    # For Windows hosts: the .def (an MSVC import library is made from it), a
    # README on the exports, calling convention and buffers, and the
    # reference vectors that the example host checks with --check.
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/vossfilters.def ${PROJECT_SOURCE_DIR}/cmake/vossfilters_stream.def
        DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(VOSSFILTERS_PACKAGE_SYSTEM 32-bit)
        set(VOSSFILTERS_LIB_MACHINE x86)
    else()
        set(VOSSFILTERS_PACKAGE_SYSTEM 64-bit)
        set(VOSSFILTERS_LIB_MACHINE x64)
    endif()
    set(VOSSFILTERS_VERSION ${PROJECT_VERSION})
    file(STRINGS ${PROJECT_SOURCE_DIR}/tests/data/reference_vectors.txt _vf_cases REGEX "^case ")
    list(LENGTH _vf_cases VOSSFILTERS_REFERENCE_CASES)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt
        ${PROJECT_BINARY_DIR}/README-windows.txt @ONLY NEWLINE_STYLE WIN32)
    install(FILES ${PROJECT_BINARY_DIR}/README-windows.txt
                  ${PROJECT_SOURCE_DIR}/tests/data/reference_vectors.txt
        DESTINATION . COMPONENT Runtime)
    unset(_vf_cases)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # The Linux tarball's own README and the reference vectors, at its top
    # as in the zips (the example host checks them with --check). Only the
    # package and `cmake --install --component Runtime` have them: a plain
    # install into a prefix such as /usr/local gets no files at its top.
    set(VOSSFILTERS_VERSION ${PROJECT_VERSION})
    set(VOSSFILTERS_PACKAGE_PROCESSOR ${CMAKE_SYSTEM_PROCESSOR})
    # What the README says of the processor.
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
        set(VOSSFILTERS_PACKAGE_PROCESSOR_NEEDS "x86-64: SSE2, which every such processor has; AVX where it has it")
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
        set(VOSSFILTERS_PACKAGE_PROCESSOR_NEEDS
            "64-bit Arm, any processor; its tests ran under QEMU, so no speed was measured")
    else()
        set(VOSSFILTERS_PACKAGE_PROCESSOR_NEEDS ${CMAKE_SYSTEM_PROCESSOR})
    endif()
    set(VOSSFILTERS_PACKAGE_LIBDIR ${CMAKE_INSTALL_LIBDIR})
    file(STRINGS ${PROJECT_SOURCE_DIR}/tests/data/reference_vectors.txt _vf_cases REGEX "^case ")
    list(LENGTH _vf_cases VOSSFILTERS_REFERENCE_CASES)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/README-linux.txt
        ${PROJECT_BINARY_DIR}/README-linux.txt @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/README-linux.txt
                  ${PROJECT_SOURCE_DIR}/tests/data/reference_vectors.txt
        DESTINATION . COMPONENT Runtime EXCLUDE_FROM_ALL)
    unset(_vf_cases)
endif()
unset(_vf_docdir)

# The Python package (installed only when its component is named).
if(VOSSFILTERS_INSTALL_PYTHON)
    add_subdirectory(${PROJECT_SOURCE_DIR}/python ${PROJECT_BINARY_DIR}/python)
endif()
