# The include half of the layering check, run on every build (cmake -P): a
# file may include a project header only from its own folder or from one its
# folder may use. It catches what the link check cannot see, such as a header
# of a folder above that the file's target happens not to link.
#   cmake -DROOT=<source dir> -P cmake/LayerIncludes.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

set(violations "")
foreach(layer IN LISTS LUMIVALE_LAYERS)
  file(GLOB_RECURSE files LIST_DIRECTORIES false
    "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp" "${ROOT}/${layer}/*.mm")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([a-z]+)/.*$" "\\1" used "${line}")
      if(used STREQUAL layer OR NOT used IN_LIST LUMIVALE_LAYERS OR used IN_LIST LUMIVALE_LAYERS_MAY_USE_${layer})
        continue()
      endif()
      file(RELATIVE_PATH shown "${ROOT}" "${file}")
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
      list(APPEND violations "${shown} (${layer}/) includes ${header} (${used}/)")
    endforeach()
  endforeach()
endforeach()
if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Layering: a file includes a header of a folder above it or beside it:\n  ${text}")
endif()
