# Refuses an include that climbs a layer. Run by the build before a library
# is compiled (cmake/zolv.cmake, zolv_check_layers):
#
#   cmake -DROOT=<source dir> -DLIST=<list file> -DSTAMP=<file> -P checklayers.cmake
#
# The list file has three sections: [rules] with lines "<dir>=<dir>,<dir>"
# (the folders a file under <dir> may include), [known] with every folder
# that is a library, and [files] with the sources to check. A file may
# include "x/..." only when x is one of the folders its rule names; folders
# not known (Qt, the standard library) are not checked. Only the
# registration files (<folder>/windows.cpp) may include a windows.h. On
# success the stamp file is touched.

cmake_minimum_required(VERSION 3.25)

file(STRINGS "${LIST}" entries)
set(section)
set(files)
set(rules)
set(known)
foreach(entry ${entries})
  if(entry MATCHES "^\\[(.*)\\]$")
    set(section ${CMAKE_MATCH_1})
  elseif(section STREQUAL "rules")
    list(APPEND rules "${entry}")
  elseif(section STREQUAL "known")
    list(APPEND known "${entry}")
  elseif(section STREQUAL "files")
    list(APPEND files "${entry}")
  endif()
endforeach()

# Longest folder first, so that server/sim wins over server.
set(sorted)
foreach(k ${known})
  string(LENGTH "${k}" len)
  math(EXPR key "1000 - ${len}")
  list(APPEND sorted "${key}:${k}")
endforeach()
list(SORT sorted)
list(TRANSFORM sorted REPLACE "^[0-9]+:" "")

function(folder_of path out)
  set(${out} "" PARENT_SCOPE)
  foreach(k ${sorted})
    string(LENGTH "${k}/" len)
    string(SUBSTRING "${path}" 0 ${len} head)
    if(head STREQUAL "${k}/")
      set(${out} ${k} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

set(problems)
foreach(file ${files})
  if(NOT file MATCHES "\\.(cpp|h)$")
    continue()
  endif()
  file(RELATIVE_PATH rel "${ROOT}" "${file}")
  folder_of("${rel}" own)
  set(allowed)
  foreach(rule ${rules})
    string(REGEX REPLACE "=.*" "" dir "${rule}")
    if(dir STREQUAL own)
      string(REGEX REPLACE "^[^=]*=" "" list "${rule}")
      string(REPLACE "," ";" allowed "${list}")
    endif()
  endforeach()
  get_filename_component(name "${rel}" NAME)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" inc "${line}")
    folder_of("${inc}" target)
    if(target AND NOT target IN_LIST allowed)
      string(REPLACE ";" ", " names "${allowed}")
      list(APPEND problems "${rel} includes \"${inc}\": ${own}/ may include only ${names}")
    elseif(inc MATCHES "^[^/]+/windows\\.h$" AND NOT name MATCHES "^windows\\.(cpp|h)$")
      list(APPEND problems "${rel} includes \"${inc}\": only the registration files (<folder>/windows.cpp) may")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "An include climbs a layer (see cmake/zolv.cmake):\n  ${text}")
endif()
file(TOUCH "${STAMP}")
