# The two Windows builds are separate CMake trees under the native build
# (<build>/win64, <build>/win32), configured with the mingw-w64 toolchain files
# and rebuilt whenever the native build is.
include(ExternalProject)

foreach(compiler x86_64-w64-mingw32-g++-win32 i686-w64-mingw32-g++-win32)
  find_program(found_${compiler} ${compiler})
  if(NOT found_${compiler})
    message(FATAL_ERROR
      "${compiler} not found: install the Debian packages g++-mingw-w64-x86-64 and "
      "g++-mingw-w64-i686 (or configure with -DSUITE_WINDOWS_BUILDS=OFF to build natively only).")
  endif()
endforeach()

foreach(target win64 win32)
  ExternalProject_Add(windows_${target}
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/${target}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-${target}.cmake
               -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
endforeach()
set(SUITE_WIN64_BIN ${CMAKE_BINARY_DIR}/win64/bin)
set(SUITE_WIN32_BIN ${CMAKE_BINARY_DIR}/win32/bin)
