# Helpers shared by the top-level build and the tests.

set(ZOLV_PCH_HEADERS
  <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QDateTime>
  <QtCore/QHash> <QtCore/QList> <QtCore/QObject> <QtCore/QDebug>
  <memory> <vector> <string> <functional> <optional>)

# zolv_library(<folder> <deps...>): static library zolv_<folder> from the
# sources of <folder> (recursively), without main.cpp files.
function(zolv_library folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h
    ${CMAKE_SOURCE_DIR}/${folder}/*.qrc)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "/fuzz_[^/]*\\.cpp$")
  set(name zolv_${folder})
  if(NOT srcs)
    file(WRITE ${CMAKE_BINARY_DIR}/empty_${folder}.cpp "// this folder has no sources yet\n")
    set(srcs ${CMAKE_BINARY_DIR}/empty_${folder}.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN} Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport Qt6::Charts)
  if(folder STREQUAL "platform")
    target_precompile_headers(${name} PRIVATE ${ZOLV_PCH_HEADERS})
  else()
    target_precompile_headers(${name} REUSE_FROM zolv_platform)
  endif()
endfunction()

# zolv_executable(<name> <main source>): the executable, linked with every
# folder library (they may call each other, the linker sorts it out).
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
  target_link_libraries(${name} PRIVATE
    -Wl,--start-group ${ZOLV_ALL_LIBS} -Wl,--end-group Qt6::Charts)
  target_precompile_headers(${name} REUSE_FROM zolv_platform)
endfunction()
