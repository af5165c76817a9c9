# Fails when a source file includes a header of a layer it may not include. The
# layers and what each may include:
#   base              base (Qt Core only: log areas, configuration, file names, pixel maths)
#   platform          base, platform
#   platform/widgets  base, platform, platform/widgets (the facilities drawn with widgets)
#   core              base, platform, core
#   catalog           base, platform, core, catalog
#   engine            base, platform, core, catalog, engine
#   kit               base, platform, core, kit (the widget kit knows nothing of the catalogue or engine)
#   app               all of the above but screens, and app
#   screens           all of the above and screens (its folders may include each other)
# src/main.cpp sits above all. A page (any file of screens/ but screens/Program.*,
# which builds the windows over the services) takes PageServices from its context
# and never includes app/AppServices.h. The linker keeps the same line for widgets:
# the `layering_links` test.
#
#   cmake [-DSOURCE_DIR=<src folder>] -P scripts/check-layering.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../src" ABSOLUTE)
endif()
set(layers base platform platform/widgets core catalog engine kit app screens)
set(may_include_base base)
set(may_include_platform base platform)
set(may_include_platform/widgets base platform platform/widgets)
set(may_include_core base platform core)
set(may_include_catalog base platform core catalog)
set(may_include_engine base platform core catalog engine)
set(may_include_kit base platform core kit)
set(may_include_app base platform platform/widgets core catalog engine kit app)
set(may_include_screens base platform platform/widgets core catalog engine kit app screens)

# The layer of a path relative to SOURCE_DIR, or "" outside every layer: its first
# folder, or its first two where those are a layer of their own (platform/widgets).
function(layer_of path out)
  string(REGEX MATCH "^[^/]+/[^/]+/" two "${path}")
  string(REGEX REPLACE "/$" "" two "${two}")
  string(REGEX MATCH "^[^/]+" top "${path}")
  if(two IN_LIST layers)
    set(top "${two}")
  elseif(NOT top IN_LIST layers)
    set(top "")
  endif()
  set(${out} "${top}" PARENT_SCOPE)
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
  layer_of("${source}" own)
  if(own STREQUAL "")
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
    layer_of("${target}" theirs)
    if(NOT theirs STREQUAL "" AND NOT theirs IN_LIST may_include_${own})
      list(APPEND climbs "  ${source} (${own}) includes \"${header}\" (${theirs})")
    elseif(own STREQUAL "screens" AND target STREQUAL "app/AppServices.h" AND NOT source MATCHES "^screens/Program\\.")
      list(APPEND climbs "  ${source} (screens) includes \"${header}\": a page takes PageServices")
    endif()
    math(EXPR checked "${checked} + 1")
  endforeach()
endforeach()

if(climbs)
  list(LENGTH climbs count)
  list(JOIN climbs "\n" text)
  message(FATAL_ERROR "layering: ${count} file(s) or include(s) break the layers "
                      "(base < platform < core < catalog < engine < app < screens; "
                      "core < kit < app, kit apart from catalog and engine; "
                      "platform < platform/widgets < app):\n${text}\n")
endif()
message(STATUS "layering: ${checked} includes checked, none reaches a layer it may not include")
