# The two kinds of folder the suite is built from: shared machinery and
# libraries. Each folder includes only its own headers and those of the
# shared folders it declares it uses; the configure step stops on any other
# include, so a folder's USES list is the true list of what it builds on.
#
# add_shared_folder(<folder> [USES <folders>...])
#   Header-only machinery compiled into every library that uses it (frame,
#   swing, range, ...): an INTERFACE target named after the folder, linking
#   the shared folders it builds on. A folder that does not exist stops the
#   configure step; a CMakeLists.txt inside it, if any, is read after the
#   target exists.
#
# add_indicator_libraries(<name>...)
#   The suite's libraries, one folder each, in the order the host simulator
#   lists them. A listed library whose folder (or whose folder's
#   CMakeLists.txt) is missing stops the configure step, and so does one
#   whose CMakeLists.txt does not declare it.
#
# add_indicator_library(<name> [X64_ONLY] USES <folders>... SOURCES <files>...)
#   Called by the library folder's CMakeLists.txt. Builds the deliverable:
#   the shared library (lib<name>.so on Linux, <name>.dll on Windows) and,
#   natively, a static <name>_core for the unit tests and benchmarks. The
#   folder's export_table.h (frame/export_table.h) names every export once:
#   the export list is taken from its rows (into <build>/<name>/exports.txt),
#   and the Linux version script and the Windows module-definition file are
#   generated from it, so the library exports those names and nothing else.
#   The folder's host_description.cpp (what the host simulator knows of the
#   library, host/library_description.h) is compiled into the host of every
#   target the library is built for, and only there: the 32-bit host lists
#   no X64_ONLY library.
#
# After the libraries, <build>/libraries.txt names those built for the
# target, one per line in the listed order: what its release ships.

include(${CMAKE_CURRENT_LIST_DIR}/WindowsDeliverable.cmake)

function(_suite_require_shared_folders owner)
  get_property(shared GLOBAL PROPERTY SUITE_SHARED_FOLDERS)
  foreach(folder ${ARGN})
    if(NOT folder IN_LIST shared)
      message(FATAL_ERROR "${owner} uses '${folder}', which is no shared folder declared with add_shared_folder "
                          "(declared: ${shared})")
    endif()
  endforeach()
endfunction()

# Stops the configure step when a header or source of <folder> includes a
# header of another folder than itself and <uses>.
function(_suite_check_includes folder)
  set(uses ${ARGN})
  file(GLOB files ${CMAKE_SOURCE_DIR}/${folder}/*.h ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER files EXCLUDE REGEX "/host_description\\.cpp$")
  set(pattern "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/")
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "${pattern}")
    foreach(line ${lines})
      string(REGEX MATCH "${pattern}" match "${line}")
      set(included ${CMAKE_MATCH_1})
      if(NOT included STREQUAL folder AND NOT included IN_LIST uses)
        file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${file})
        message(FATAL_ERROR "${shown} includes a header of ${included}/, which ${folder} does not list in its USES")
      endif()
    endforeach()
  endforeach()
endfunction()

# The names a library exports, in export order: the first column of each
# INIT, DATA, CALC and GETTER row of <name>/export_table.h. Written to
# <build>/<name>/exports.txt, which the export and release checks read.
function(_suite_export_names name out)
  set(table ${CMAKE_SOURCE_DIR}/${name}/export_table.h)
  if(NOT EXISTS ${table})
    message(FATAL_ERROR "${name}/export_table.h does not exist: it names every export of the library")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(READ ${table} text)
  string(REGEX MATCHALL "\n[ \t]*(INIT|DATA|CALC|GETTER)\\([ \t]*[A-Za-z_][A-Za-z0-9_]*" rows "${text}")
  set(names)
  foreach(row ${rows})
    string(REGEX REPLACE "^\n[ \t]*[A-Z]+\\([ \t]*" "" n "${row}")
    list(APPEND names ${n})
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "${name}/export_table.h has no INIT, DATA, CALC or GETTER row")
  endif()
  list(JOIN names "\n" listed)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${name}/exports.txt CONTENT "${listed}\n" @ONLY)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

function(add_shared_folder folder)
  cmake_parse_arguments(ARG "" "" "USES" ${ARGN})
  if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder})
    message(FATAL_ERROR "shared folder ${folder}/ does not exist")
  endif()
  _suite_require_shared_folders(${folder} ${ARG_USES})
  _suite_check_includes(${folder} ${ARG_USES})
  add_library(${folder} INTERFACE)
  target_include_directories(${folder} INTERFACE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${folder} INTERFACE ${ARG_USES})
  set_property(GLOBAL APPEND PROPERTY SUITE_SHARED_FOLDERS ${folder})
  if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_BINARY_DIR}/${folder})
  endif()
endfunction()

function(add_indicator_libraries)
  foreach(name ${ARGN})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${name}/CMakeLists.txt)
      message(FATAL_ERROR "library ${name} is listed, but ${name}/CMakeLists.txt does not exist")
    endif()
    add_subdirectory(${CMAKE_SOURCE_DIR}/${name} ${CMAKE_BINARY_DIR}/${name})
    get_property(described GLOBAL PROPERTY SUITE_DESCRIBED_LIBRARIES)
    if(NOT name IN_LIST described)
      message(FATAL_ERROR "${name}/CMakeLists.txt does not call add_indicator_library(${name} ...)")
    endif()
  endforeach()
  get_property(built GLOBAL PROPERTY SUITE_BUILT_LIBRARIES)
  list(JOIN built "\n" text)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/libraries.txt CONTENT "${text}\n" @ONLY)
endfunction()

function(add_indicator_library name)
  cmake_parse_arguments(ARG "X64_ONLY" "" "USES;SOURCES" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(NOT folder STREQUAL name)
    message(FATAL_ERROR "add_indicator_library(${name}) in ${folder}/: a library's folder bears its name")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "add_indicator_library(${name}) names no SOURCES")
  endif()
  _suite_require_shared_folders(${name} ${ARG_USES})
  _suite_check_includes(${name} ${ARG_USES})
  set(description ${CMAKE_CURRENT_SOURCE_DIR}/host_description.cpp)
  if(NOT EXISTS ${description})
    message(FATAL_ERROR "${name}/host_description.cpp does not exist: it tells the host simulator the "
                        "library's parameters and exports")
  endif()
  set_property(GLOBAL APPEND PROPERTY SUITE_DESCRIBED_LIBRARIES ${name})

  if(ARG_X64_ONLY)
    set_property(GLOBAL APPEND PROPERTY SUITE_X64_ONLY_LIBRARIES ${name})
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      return()
    endif()
  endif()

  set(names)
  _suite_export_names(${name} names)

  add_library(${name}_objects OBJECT ${ARG_SOURCES})
  target_include_directories(${name}_objects PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name}_objects PUBLIC ${ARG_USES})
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
    # Runtimes linked in, stripped, with a version resource. On x86 the
    # __stdcall symbols (Name@bytes) are exported under the plain names of
    # the module-definition file.
    suite_windows_deliverable(${name} "${name} indicator library")
    target_link_options(${name} PRIVATE -Wl,--gc-sections)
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
  # Only a library built for this target is described to its host.
  set_property(GLOBAL APPEND PROPERTY SUITE_BUILT_LIBRARIES ${name})
  set_property(GLOBAL APPEND PROPERTY SUITE_HOST_DESCRIPTIONS ${description})

  if(NOT CMAKE_CROSSCOMPILING)
    add_library(${name}_core STATIC $<TARGET_OBJECTS:${name}_objects>)
    target_include_directories(${name}_core PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name}_core PUBLIC ${ARG_USES})
  endif()
endfunction()
