# The log-line check (scripts/check-log-lines.cmake) run over a small tree: it must
# name exactly the log lines that hold Chinese text or an emoji, also on a
# statement's later lines, and leave comments, texts shown to a person and English
# with accents alone; the tree passes once those lines are in English.
#
#   cmake -DCHECK=<check script> -DWORK=<scratch folder> -P log_check_finds_foreign_lines.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
# Writes a source file of the given lines; "~" stands for a semicolon, which a
# CMake argument cannot hold.
function(source path)
  list(JOIN ARGN "\n" text)
  string(REPLACE "~" ";" text "${text}")
  file(WRITE "${WORK}/${path}" "${text}\n")
endfunction()

source(src/catalog/Queue.cpp
       "void start(const QString& address)"
       "{"
       "    // 开始下载: a comment may say what it likes"
       "    qCInfo(lcLibrary).noquote() << \"开始下载文件:\" << address~"
       "    qCInfo(lcLibrary).noquote() << \"Downloading\" << address << \"at 1920×1080, café\"~"
       "    const QString shown = QStringLiteral(\"📥 \") + L(QStringLiteral(\"download_failed\"))~"
       "}")
source(src/engine/Video.cpp
       "void done(int count)"
       "{"
       "    qCWarning(lcVideo).noquote() << QStringLiteral(\"The video\")"
       "            + QStringLiteral(\" ✅ set on \") + QString::number(count)~"
       "    connect(player, &Player::failed, this, [](const QString& m) { qWarning() << \"播放错误: \" + m~ })~"
       "    const QStringList ok{QStringLiteral(\"简体中文\")}~"
       "}")
source(tools/probe/main.cpp "int main() { qDebug(\"⚠️ %s\", \"x\")~ }")

execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${WORK} -P "${CHECK}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(expected "src/catalog/Queue.cpp:4:" "src/engine/Video.cpp:4:" "src/engine/Video.cpp:5:" "tools/probe/main.cpp:1:")
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with Chinese and emoji in its log lines:\n${output}")
endif()
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the check did not report ${line}\nIt said:\n${output}")
  endif()
endforeach()
string(REGEX MATCH "log lines:[ \n]+([0-9]+)" counted "${output}")
list(LENGTH expected wanted)
if(NOT CMAKE_MATCH_1 EQUAL wanted)
  message(FATAL_ERROR "the check reported ${CMAKE_MATCH_1} lines, not ${wanted}:\n${output}")
endif()

# In English the tree passes.
source(src/catalog/Queue.cpp
       "void start(const QString& address)"
       "{"
       "    // 开始下载: a comment may say what it likes"
       "    qCInfo(lcLibrary).noquote() << \"Downloading\" << address << \"at 1920×1080, café\"~"
       "    const QString shown = QStringLiteral(\"📥 \") + L(QStringLiteral(\"download_failed\"))~"
       "}")
file(REMOVE_RECURSE "${WORK}/src/engine" "${WORK}/tools")
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${WORK} -P "${CHECK}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the check refused a tree whose log lines are in English:\n${output}")
endif()
