# Fails when a log line of the program holds Chinese, Japanese or Korean text or an
# emoji: log lines are written in English, in the program's own words. A log line is
# a statement that calls qCDebug, qCInfo, qCWarning, qCCritical (or their
# uncategorised forms), from its first line to the line that ends it; comments on
# lines of their own and texts shown to a person are not log lines.
#
#   cmake [-DROOT=<repository>] -P scripts/check-log-lines.cmake
#
# It reads the C++ sources under src/, tools/ and bench/ of ROOT.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ROOT)
  get_filename_component(ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

# UTF-8 lead bytes of what a log line may not hold. A lead byte never stands inside
# another character, so a match is always the start of one.
string(ASCII 159 b9f)
string(ASCII 191 bbf)
string(ASCII 140 b8c)
string(ASCII 143 b8f)
string(ASCII 152 b98)
string(ASCII 172 bac)
string(ASCII 175 baf)
string(ASCII 184 bb8)
string(ASCII 185 bb9)
string(ASCII 188 bbc)
string(ASCII 226 be2)
string(ASCII 227 be3)
string(ASCII 237 bed)
string(ASCII 239 bef)
string(ASCII 240 bf0)
set(foreign
    # U+3000-U+DFFF: CJK punctuation and symbols, kana, CJK ideographs, Hangul
    "[${be3}-${bed}]"
    # U+FE00-U+FE7F (variation selectors, CJK forms) and U+FF00-U+FFFF (full-width forms)
    "${bef}[${bb8}${bb9}${bbc}-${bbf}]"
    # U+1F000 and up: emoji, and the CJK ideographs of the supplementary planes
    "${bf0}[${b9f}-${bbf}]"
    # U+2300-U+23FF (technical symbols such as the hourglass), U+2600-U+27FF
    # (miscellaneous symbols and dingbats: check marks, crosses, warnings),
    # U+2B00-U+2BFF (stars, arrows of the emoji set)
    "${be2}[${b8c}-${b8f}${b98}-${b9f}${bac}-${baf}]")
list(JOIN foreign "|" foreign)
set(log_call "(^|[^A-Za-z0-9_])(qC?(Debug|Info|Warning|Critical)|qFatal)[ \t]*\\(")

set(sources "")
foreach(folder src tools bench)
  if(IS_DIRECTORY "${ROOT}/${folder}")
    file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
    list(APPEND sources ${found})
  endif()
endforeach()
if(NOT sources)
  message(FATAL_ERROR "log lines: no sources under ${ROOT}")
endif()

set(faults "")
foreach(source IN LISTS sources)
  file(READ "${ROOT}/${source}" text)
  if(NOT text MATCHES "${foreign}")
    continue()
  endif()
  # One list element per line: the characters that CMake's lists treat specially
  # are stood in for first.
  string(REPLACE "\\" "<backslash>" text "${text}")
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  set(in_log FALSE)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*//")
      continue()
    endif()
    if(line MATCHES "${log_call}")
      set(in_log TRUE)
    endif()
    if(NOT in_log)
      continue()
    endif()
    if(line MATCHES "${foreign}")
      string(STRIP "${line}" shown)
      string(REPLACE "<open>" "[" shown "${shown}")
      string(REPLACE "<close>" "]" shown "${shown}")
      string(REPLACE "<backslash>" "\\" shown "${shown}")
      # Kept as a stand-in: a semicolon would split the list of faults.
      string(REPLACE "<semicolon>" "\\;" shown "${shown}")
      list(APPEND faults "  ${source}:${number}: ${shown}")
    endif()
    if(line MATCHES "<semicolon>")
      set(in_log FALSE)
    endif()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults count)
  list(JOIN faults "\n" shown)
  message(FATAL_ERROR "log lines: ${count} line(s) hold Chinese, Japanese or Korean text or an emoji; "
                      "write log lines in English:\n${shown}\n")
endif()
list(LENGTH sources count)
message(STATUS "log lines: ${count} files read, every log line is free of CJK text and emoji")
