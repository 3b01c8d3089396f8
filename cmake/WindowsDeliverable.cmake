# What every file a Windows build ships has in common.
#
# suite_windows_deliverable(<target> <description>)
#   On a Windows build: the C and C++ runtimes are linked in, so the file
#   imports only Windows system DLLs and a trader copies it alone; symbols
#   and debug sections are stripped (the export table is all a host binds
#   by); the header's time stamp is left 0, so the same sources give the
#   same file; and a version resource, generated from version.rc.in, names the
#   product, the file's description and the suite's version of the root
#   project() call. Elsewhere it does nothing.
if(WIN32)
  enable_language(RC)
endif()

set(SUITE_PRODUCT_NAME "Indicator library suite")

function(suite_windows_deliverable target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(RC_FILE_TYPE VFT_APP)
    set(RC_FILE_NAME ${target}.exe)
  elseif(type STREQUAL "SHARED_LIBRARY")
    set(RC_FILE_TYPE VFT_DLL)
    set(RC_FILE_NAME ${target}.dll)
  else()
    message(FATAL_ERROR "suite_windows_deliverable(${target}): neither a program nor a shared library")
  endif()
  set(RC_INTERNAL_NAME ${target})
  set(RC_DESCRIPTION "${description}")
  foreach(part MAJOR MINOR PATCH TWEAK)
    set(v ${CMAKE_PROJECT_VERSION_${part}})
    if(v STREQUAL "")
      set(v 0)
    endif()
    list(APPEND numbers ${v})
  endforeach()
  string(REPLACE ";" "," RC_VERSION_NUMBERS "${numbers}")
  set(RC_VERSION_TEXT ${CMAKE_PROJECT_VERSION})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++ -s -Wl,--no-insert-timestamp)
endfunction()
