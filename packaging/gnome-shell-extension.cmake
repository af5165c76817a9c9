# Puts the GNOME Shell window list extension together for one generation of the
# shell: scripts (43 and 44) or modules (45 and later).
#
#   cmake -DSOURCE=<resources/gnome-shell/window-list> -DSHELL_VERSION=<major>
#         -DOUTPUT=<extension folder> -P gnome-shell-extension.cmake
cmake_minimum_required(VERSION 3.25)

if(SHELL_VERSION LESS 45)
  set(style legacy)
  set(SHELL_VERSIONS "\"43\", \"44\"")
else()
  set(style module)
  set(SHELL_VERSIONS "\"45\", \"46\", \"47\", \"48\"")
endif()
file(READ "${SOURCE}/${style}-head.js" head)
file(READ "${SOURCE}/reporter.js" body)
file(READ "${SOURCE}/${style}-tail.js" tail)
file(MAKE_DIRECTORY "${OUTPUT}")
file(WRITE "${OUTPUT}/extension.js" "${head}${body}${tail}")
configure_file("${SOURCE}/metadata.json.in" "${OUTPUT}/metadata.json" @ONLY)
