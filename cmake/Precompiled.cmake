# Precompiled headers: the Qt and standard headers that most of our files include,
# compiled once and reused by every target (`muralis_use_precompiled`). Only headers
# of the system go in, so an edit of our own code never rebuilds them.
#
# A target reuses a precompiled header only when it is compiled with the same flags
# and the macros the headers look at have the same values; GCC refuses one that
# differs (-Winvalid-pch, an error in the debug build). Hence two hosts: `wp_pch` for
# the program's libraries and executables (no QtTest), and `wp_pch_tests` beside the
# test programs in tests/, whose QtTest headers read the folder-dependent
# QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR.

# GCC loads a precompiled header whole in every compile, so a larger one costs more
# than it saves: this is QtCore's share of what nearly every file reads (widgets,
# painting and the network are left to the files that use them).
set(muralis_precompiled_headers
    <algorithm>
    <chrono>
    <functional>
    <memory>
    <optional>
    <vector>
    <QDateTime>
    <QDebug>
    <QDir>
    <QFile>
    <QFileInfo>
    <QHash>
    <QJsonArray>
    <QJsonDocument>
    <QJsonObject>
    <QList>
    <QObject>
    <QPointer>
    <QString>
    <QStringList>
    <QTimer>
    <QUrl>)

# Links what the headers above need: Qt Core, which every library has (the base
# library nothing more: a module's macro, such as QT_GUI_LIB, defined here but not in
# a target's compile makes GCC refuse the header), and the further modules given; and
# compiles with -pthread, as every target that reuses the header does.
function(muralis_precompiled_host target)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp "// Compiles the precompiled header of ${target}.\n")
  add_library(${target} STATIC ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  target_link_libraries(${target} PRIVATE Qt6::Core ${ARGN})
  target_compile_options(${target} PRIVATE -pthread)
  target_precompile_headers(${target} PRIVATE ${muralis_precompiled_headers})
endfunction()

# The target's C++ files start from the host's precompiled header (C files, such as
# the Wayland protocols' code, are compiled as they are).
function(muralis_use_precompiled target host)
  if(MURALIS_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${host})
    target_compile_options(${target} PRIVATE -pthread)
  endif()
endfunction()

# Every compile pays once for the headers it reads and for the templates they
# instantiate, however small the file; a batch of a target's files compiled as one
# pays that once per batch. A batch stays small enough that an edit of one file
# recompiles it in seconds (an optional second argument sets another size: a small
# program's files in one). The files of one target share the batch's anonymous
# namespace, so their helpers there need names of their own (a test file keeps its
# code in a namespace named after the file); and GCC's warning about a class holding
# a type of the anonymous namespace, meant for headers, would take every file after
# the first in a batch for one.
function(muralis_use_unity target)
  set(batch_size 8)
  if(ARGC GREATER 1)
    set(batch_size ${ARGV1})
  endif()
  if(MURALIS_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch_size} UNITY_BUILD_MODE BATCH)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endfunction()

# moc through AUTOMOC, for a library's classes. The moc step of a library waits for
# nothing else (by default it would wait until every library the target links is
# built, which made the libraries build one after another): moc reads only the
# target's own sources, and the headers that other targets generate are never
# needed for it.
function(muralis_use_automoc target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOGEN_ORIGIN_DEPENDS OFF)
endfunction()
