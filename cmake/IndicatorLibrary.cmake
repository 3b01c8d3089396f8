# add_indicator_library(<name> [X64_ONLY] SOURCES <files>...)
#
# Builds one deliverable from its folder: the shared library (lib<name>.so on
# Linux, <name>.dll on Windows) and, natively, a static <name>_core for the
# unit tests and benchmarks. The folder's exports.txt, one exported name per
# line, is the only list of exports: the Linux version script and the Windows
# module-definition file are generated from it, so the library exports those
# names and nothing else.
function(add_indicator_library name)
  cmake_parse_arguments(ARG "X64_ONLY" "" "SOURCES" ${ARGN})
  if(ARG_X64_ONLY)
    set_property(GLOBAL APPEND PROPERTY SUITE_X64_ONLY_LIBRARIES ${name})
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      return()
    endif()
  endif()

  set(list_file ${CMAKE_CURRENT_SOURCE_DIR}/exports.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} names REGEX "[A-Za-z_]")

  add_library(${name}_objects OBJECT ${ARG_SOURCES})
  target_include_directories(${name}_objects PUBLIC ${CMAKE_SOURCE_DIR})
  set_target_properties(${name}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  if(WIN32)
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${name}.def)
    set(text "LIBRARY ${name}.dll\nEXPORTS\n")
    foreach(n ${names})
      string(APPEND text "  ${n}\n")
    endforeach()
    file(WRITE ${def} "${text}")
    target_sources(${name} PRIVATE ${def})
    # The C and C++ runtimes are linked in: the DLL imports only Windows
    # system DLLs. On x86 the __stdcall symbols (Name@bytes) are exported
    # under the plain names of the module-definition file.
    # The DLL ships stripped of symbols and debug sections: a trader copies
    # one small file. Its export table is all the host binds by.
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++ -s -Wl,--gc-sections)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      target_link_options(${name} PRIVATE -Wl,--enable-stdcall-fixup)
    endif()
    set_target_properties(${name} PROPERTIES PREFIX "")
  else()
    set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    set(text "{\n  global:\n")
    foreach(n ${names})
      string(APPEND text "    ${n};\n")
    endforeach()
    string(APPEND text "  local: *;\n};\n")
    file(WRITE ${map} "${text}")
    target_link_options(${name} PRIVATE -Wl,--version-script=${map} -Wl,--no-undefined)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})
  endif()
  set_property(GLOBAL APPEND PROPERTY SUITE_BUILT_LIBRARIES ${name})

  if(NOT CMAKE_CROSSCOMPILING)
    add_library(${name}_core STATIC $<TARGET_OBJECTS:${name}_objects>)
    target_include_directories(${name}_core PUBLIC ${CMAKE_SOURCE_DIR})
  endif()
endfunction()
