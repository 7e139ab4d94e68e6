# Helpers shared by the top-level build and the tests.
#
# Declared layers: every library links only the libraries below it, and a
# check run before each library is compiled refuses an include of a folder
# that is not among them (see cmake/checklayers.cmake):
#
#   platform                                  knows nothing of metering
#   schema, app                               on platform
#   signals < structure < devices, comm, tariffs < monitor
#   windows                                   <subsystem>/windows.cpp: the
#                                             windows' menu wiring, on every
#                                             subsystem
#   server (stored-routine stand-ins), sim (the polling-server simulator)
#   and demo (the demo builder) stand apart: the client links only server.

set(ZOLV_PCH_HEADERS
  <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QDateTime>
  <QtCore/QHash> <QtCore/QList> <QtCore/QObject> <QtCore/QDebug>
  <memory> <vector> <string> <functional> <optional>)

# Every folder that is a library (the include check knows them all), and
# those of them inside another library's folder.
set(ZOLV_LAYER_DIRS platform schema app signals structure devices comm tariffs monitor server server/sim demo)
set(ZOLV_OWN_DIRS server/sim)

# The folders a library may include: its own and those of the libraries
# it links (transitively).
function(zolv_allowed_dirs out dir)
  set(allowed ${dir})
  foreach(dep ${ARGN})
    if(TARGET ${dep})
      get_target_property(dirs ${dep} ZOLV_DIRS)
      if(dirs)
        list(APPEND allowed ${dirs})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

# Runs cmake/checklayers.cmake over the sources of a library before it is
# compiled. rules: entries "<dir>=<allowed dir>,<allowed dir>...".
function(zolv_check_layers name srcs rules)
  # The file lists go into a file, so that a failing check prints one short line.
  set(list ${CMAKE_BINARY_DIR}/layers/${name}.txt)
  string(REPLACE ";" "\n" files_text "${srcs}")
  string(REPLACE ";" "\n" rules_text "${rules}")
  string(REPLACE ";" "\n" known_text "${ZOLV_LAYER_DIRS}")
  file(CONFIGURE OUTPUT ${list} CONTENT "[rules]\n${rules_text}\n[known]\n${known_text}\n[files]\n${files_text}\n" @ONLY)
  set(stamp ${CMAKE_BINARY_DIR}/layers/${name}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} "-DROOT=${CMAKE_SOURCE_DIR}" "-DLIST=${list}" "-DSTAMP=${stamp}"
            -P ${CMAKE_SOURCE_DIR}/cmake/checklayers.cmake
    DEPENDS ${srcs} ${list} ${CMAKE_SOURCE_DIR}/cmake/checklayers.cmake
    COMMENT "Checking the includes of ${name} against its layer"
    VERBATIM)
  add_custom_target(${name}_layers DEPENDS ${stamp})
  add_dependencies(${name} ${name}_layers)
endfunction()

function(zolv_add_static name dir srcs)
  if(NOT srcs)
    file(WRITE ${CMAKE_BINARY_DIR}/empty_${name}.cpp "// this folder has no sources yet\n")
    set(srcs ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN} Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport Qt6::Charts)
  if(name STREQUAL "zolv_platform")
    target_precompile_headers(${name} PRIVATE ${ZOLV_PCH_HEADERS})
  else()
    target_precompile_headers(${name} REUSE_FROM zolv_platform)
  endif()
endfunction()

# zolv_library(<folder> <libraries below it...>): static library
# zolv_<folder> (zolv_sim for server/sim) from the sources of <folder>,
# recursively, without main.cpp, fuzz_*.cpp, the windows' registration
# (windows.cpp, see zolv_windows_library) and folders of their own.
function(zolv_library folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h
    ${CMAKE_SOURCE_DIR}/${folder}/*.qrc)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "/fuzz_[^/]*\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/[^/]+/windows\\.(cpp|h)$")
  foreach(own ${ZOLV_OWN_DIRS})
    if(NOT own STREQUAL folder)
      list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${own}/")
    endif()
  endforeach()
  string(REGEX REPLACE ".*/" "" short ${folder})
  set(name zolv_${short})
  zolv_add_static(${name} ${folder} "${srcs}" ${ARGN})
  zolv_allowed_dirs(allowed ${folder} ${ARGN})
  set_target_properties(${name} PROPERTIES ZOLV_DIRS "${allowed}")
  string(REPLACE ";" "," allowed_arg "${allowed}")
  zolv_check_layers(${name} "${srcs}" "${folder}=${allowed_arg}")
endfunction()

# zolv_windows_library(<subsystem folders...>): zolv_windows from every
# <folder>/windows.cpp. Each may include what its folder may, and the main
# window (structure/) it registers with.
function(zolv_windows_library)
  set(srcs)
  set(rules)
  set(libs)
  foreach(folder ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/windows.cpp ${CMAKE_SOURCE_DIR}/${folder}/windows.h)
    list(APPEND srcs ${found})
    get_target_property(dirs zolv_${folder} ZOLV_DIRS)
    list(APPEND dirs structure)
    list(REMOVE_DUPLICATES dirs)
    string(REPLACE ";" "," dirs_arg "${dirs}")
    list(APPEND rules "${folder}=${dirs_arg}")
    list(APPEND libs zolv_${folder})
  endforeach()
  zolv_add_static(zolv_windows "" "${srcs}" ${libs})
  zolv_check_layers(zolv_windows "${srcs}" "${rules}")
endfunction()

# zolv_executable(<name> <main source> <libraries...>): the executable,
# linked with the given libraries (and through them everything below).
function(zolv_executable name main)
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${main})
    return()
  endif()
  # Other sources next to a main.cpp under tools/ belong to
  # the same executable (one file per command).
  get_filename_component(dir ${CMAKE_SOURCE_DIR}/${main} DIRECTORY)
  set(extra)
  if(dir MATCHES "/tools/[^/]+$")
    file(GLOB extra CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(REMOVE_ITEM extra ${CMAKE_SOURCE_DIR}/${main})
  endif()
  add_executable(${name} ${CMAKE_SOURCE_DIR}/${main} ${extra})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_precompile_headers(${name} REUSE_FROM zolv_platform)
endfunction()
