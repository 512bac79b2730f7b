# Release packages with CPack, from the install rules:
#   Windows: vossfilters-<version>-win32.zip or -win64.zip
#   Linux:   vossfilters-<version>-linux-<processor>.tar.gz
# Each holds one folder of that name with the installed tree; binaries are
# stripped of their debug sections and symbols.
#   cpack --config <build>/CPackConfig.cmake -B <build>/packages
set(CPACK_PACKAGE_NAME vossfilters)
set(CPACK_PACKAGE_VENDOR "the vossfilters authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(CPACK_SYSTEM_NAME win32)
    else()
        set(CPACK_SYSTEM_NAME win64)
    endif()
else()
    set(CPACK_GENERATOR TGZ)
    string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
endif()
set(VOSSFILTERS_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PACKAGE_FILE_NAME ${VOSSFILTERS_PACKAGE_FILE_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
# The library, its development files and the example host; not the Python
# component, which pip installs (on Windows its Lib/ would also clash with
# lib/ in a case-insensitive folder).
# The bindings for host languages go beside the headers, in every package
# and installed tree: a Pascal unit (Delphi, Free Pascal) and a C# file.
install(FILES ${PROJECT_SOURCE_DIR}/bindings/pascal/VossFilters.pas ${PROJECT_SOURCE_DIR}/bindings/dotnet/VossFilters.cs
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(_vf_component Runtime Development Example)
    list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${PROJECT_BINARY_DIR} ${PROJECT_NAME} ${_vf_component} /)
endforeach()
unset(_vf_component)
include(CPack)
