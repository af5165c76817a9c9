# Fails when a source file includes a header from a higher layer. The layers, from
# the bottom: platform, core, catalog, engine, app (with app/components), screens
# (its folders are one layer and may include each other). A file may include
# headers of its own layer and of the layers below it; src/main.cpp sits above all.
#
#   cmake [-DSOURCE_DIR=<src folder>] -P scripts/check-layering.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../src" ABSOLUTE)
endif()
set(layers platform core catalog engine app screens)

# The layer's rank of a path relative to SOURCE_DIR, or -1 outside every layer.
function(layer_rank path out)
  string(REGEX MATCH "^[^/]+" top "${path}")
  list(FIND layers "${top}" rank)
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h.in")
if(NOT sources)
  message(FATAL_ERROR "layering: no sources under ${SOURCE_DIR}")
endif()

set(climbs "")
set(checked 0)
foreach(source IN LISTS sources)
  if(NOT source MATCHES "/")
    continue() # src/main.cpp and the like: the top, may include anything
  endif()
  layer_rank("${source}" own)
  if(own LESS 0)
    list(APPEND climbs "  ${source} is in no layer")
    continue()
  endif()
  get_filename_component(folder "${source}" DIRECTORY)
  file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" header "${line}")
    set(target "${header}")
    if(header MATCHES "^\\.\\.?/")
      # A path relative to the including file's folder.
      get_filename_component(absolute "${SOURCE_DIR}/${folder}/${header}" ABSOLUTE)
      file(RELATIVE_PATH target "${SOURCE_DIR}" "${absolute}")
    endif()
    layer_rank("${target}" theirs)
    if(theirs GREATER own)
      list(GET layers ${own} ownName)
      list(GET layers ${theirs} theirName)
      list(APPEND climbs "  ${source} (${ownName}) includes \"${header}\" (${theirName})")
    endif()
    math(EXPR checked "${checked} + 1")
  endforeach()
endforeach()

if(climbs)
  list(LENGTH climbs count)
  list(JOIN climbs "\n" text)
  message(FATAL_ERROR "layering: ${count} file(s) or include(s) break the layers "
                      "(platform < core < catalog < engine < app < screens):\n${text}\n")
endif()
message(STATUS "layering: ${checked} includes checked, none climbs a layer")
