# Packages made by CPack: a .deb and a .tar.gz of this build and, with
# RENUMBER_PACKAGE_WINDOWS, a ZIP of the 32-bit Windows build, which this
# build then cross-compiles with MinGW-w64 as an external project. The
# Windows build on its own packs itself as a ZIP.
option(RENUMBER_PACKAGE_WINDOWS "Cross-build the Windows program too and pack it as a ZIP" OFF)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "renumber maintainers")
set(CPACK_PACKAGE_CONTACT "renumber maintainers <maintainers@users.noreply.c-seed-a6ab9641.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# No line of it may start with a dot: dpkg reads that as a control line.
set(CPACK_PACKAGE_DESCRIPTION
  "renumber renames the files of a folder named task-index (01-01.txt,
01-02.txt, 02-01.txt and so on) to one consecutive series in task order,
named .1.in, .2.in, .3.in or .1.out, .2.out and so on, and writes the summary
file .info. It asks whether the files are input or output files and how
many files each task has, in Korean or in English as the locale says, or
counts them in the folder (-a). It never replaces an existing file, and it
can show its plan first (-n), undo a run (-u) and check a finished series
(-c).")
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
# For make package_source: the sources without build trees or Git's files.
set(CPACK_SOURCE_IGNORE_FILES "/\\.git$" "/\\.git/" "/build/")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library dependencies come from dpkg-shlibdeps (package dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian ships manual pages gzipped; an installed tree keeps the plain file.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack-gzip-man.cmake)

if(RENUMBER_PACKAGE_WINDOWS)
  include(ExternalProject)
  set(windows_dir ${CMAKE_BINARY_DIR}/windows-package)
  ExternalProject_Add(renumber_windows_package
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${windows_dir}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake
      -DCMAKE_BUILD_TYPE=Release
      -DBUILD_TESTING=OFF
      -DRENUMBER_WERROR=${RENUMBER_WERROR}
    # CPack installs from the build tree itself.
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
  list(APPEND CPACK_GENERATOR ZIP)
  # Read by CPack once for each generator: the ZIP takes the Windows tree.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack-windows-zip.cmake.in
    ${CMAKE_BINARY_DIR}/cpack-windows-zip.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack-windows-zip.cmake)
endif()

include(CPack)
