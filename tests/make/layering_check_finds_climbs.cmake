# The layering check (scripts/check-layering.cmake) run over a small tree: it must
# name exactly the includes that climb a layer or cross between the kit and the
# catalogue or engine, reach the base library's users or the widget-drawn facilities
# from below, and the file outside every layer,
# and pass the tree once they are gone.
#
#   cmake -DCHECK=<check script> -DWORK=<scratch folder> -P layering_check_finds_climbs.cmake
cmake_minimum_required(VERSION 3.25)

set(tree "${WORK}/src")
file(REMOVE_RECURSE "${WORK}")
function(source path)
  list(JOIN ARGN "\n" text)
  file(WRITE "${tree}/${path}" "${text}\n")
endfunction()

source(main.cpp "#include \"screens/ScreenPages.h\"" "#include \"app/AppServices.h\"")
source(platform/Scheduler.cpp "#include \"platform/Scheduler.h\"" "#include <QTimer>" "#include \"Scheduler.moc\"")
source(core/Settings.cpp "#include \"core/Settings.h\"" "  #  include \"platform/Scheduler.h\""
       "// #include \"app/AppServices.h\" (a comment)")
source(screens/library/Favorites.cpp "#include \"screens/browse/Preview.h\"" "#include \"app/PageContext.h\"")
source(screens/Program.cpp "#include \"app/AppServices.h\"")
source(screens/settings/About.cpp "#include \"app/AppServices.h\"")
source(core/Bad.h "#include \"app/AppServices.h\"")
source(app/components/Card.cpp "#include <screens/browse/Grid.h>")
source(kit/Palette.cpp "#include \"kit/Palette.h\"" "#include \"core/Settings.h\"" "#include \"platform/Scheduler.h\"")
source(kit/Menu.cpp "#include \"engine/Player.h\"")
source(catalog/Card.cpp "#include \"kit/Palette.h\"")
source(engine/Button.cpp "#include \"../kit/Palette.h\"")
source(app/Window.cpp "#include \"kit/Palette.h\"" "#include \"engine/Player.h\"")
source(engine/Player.cpp "#include \"../app/MainWindow.h\"" "#include \"./Pipeline.h\"")
source(platform/fake/FakeThing.h "#include \"core/SettingsManager.h\"")
source(util/Helper.h "#include <QString>")
source(base/LogCategories.cpp "#include \"base/LogCategories.h\"")
source(base/FileNames.cpp "#include \"platform/Places.h\"")
source(platform/Places.cpp "#include \"base/FileNames.h\"" "#include \"platform/widgets/QtSystemTray.h\"")
source(platform/widgets/QtSystemTray.cpp "#include \"platform/widgets/QtSystemTray.h\"" "#include \"base/LogCategories.h\""
       "#include \"platform/SystemTray.h\"")
source(engine/Tray.cpp "#include \"platform/widgets/QtSystemTray.h\"" "#include \"base/FrameScaler.h\"")
source(app/Platform.cpp "#include \"platform/widgets/QtSystemTray.h\"")

execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -P "${CHECK}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(expected
    "app/components/Card.cpp (app) includes \"screens/browse/Grid.h\" (screens)"
    "kit/Menu.cpp (kit) includes \"engine/Player.h\" (engine)"
    "catalog/Card.cpp (catalog) includes \"kit/Palette.h\" (kit)"
    "engine/Button.cpp (engine) includes \"../kit/Palette.h\" (kit)"
    "core/Bad.h (core) includes \"app/AppServices.h\" (app)"
    "engine/Player.cpp (engine) includes \"../app/MainWindow.h\" (app)"
    "platform/fake/FakeThing.h (platform) includes \"core/SettingsManager.h\" (core)"
    "util/Helper.h is in no layer"
    "base/FileNames.cpp (base) includes \"platform/Places.h\" (platform)"
    "platform/Places.cpp (platform) includes \"platform/widgets/QtSystemTray.h\" (platform/widgets)"
    "engine/Tray.cpp (engine) includes \"platform/widgets/QtSystemTray.h\" (platform/widgets)"
    "screens/settings/About.cpp (screens) includes \"app/AppServices.h\": a page takes PageServices")
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with climbing includes:\n${output}")
endif()
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the check did not report: ${line}\nIt said:\n${output}")
  endif()
endforeach()
string(REGEX MATCH "layering:[ \n]+([0-9]+)" counted "${output}")
list(LENGTH expected wanted)
if(NOT CMAKE_MATCH_1 EQUAL wanted)
  message(FATAL_ERROR "the check reported ${CMAKE_MATCH_1} faults, not ${wanted}:\n${output}")
endif()

# Without the faults the tree passes.
file(REMOVE "${tree}/core/Bad.h" "${tree}/app/components/Card.cpp" "${tree}/engine/Player.cpp"
     "${tree}/platform/fake/FakeThing.h" "${tree}/kit/Menu.cpp" "${tree}/catalog/Card.cpp"
     "${tree}/engine/Button.cpp" "${tree}/screens/settings/About.cpp" "${tree}/base/FileNames.cpp"
     "${tree}/platform/Places.cpp" "${tree}/engine/Tray.cpp")
file(REMOVE_RECURSE "${tree}/util")
execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -P "${CHECK}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the check refused a sound tree:\n${output}")
endif()
