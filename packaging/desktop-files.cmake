# Writes the desktop entry and the AppStream metainfo from the interface string
# tables, so the menu speaks the same 20 languages as the program.
#
#   cmake -DSTRINGS=<folder of <language>.json> -DAPP_ID=<id> -DVERSION=<x.y.z>
#         -DRELEASE_DATE=<yyyy-mm-dd> -DLICENSE=<SPDX> -DMETAINFO_TEMPLATE=<file>
#         -DOUTPUT=<share folder> -P desktop-files.cmake
cmake_minimum_required(VERSION 3.25)

# The tables' language codes and the locales that read them ("zh-Hans" covers China
# and Singapore, "zh-Hant" Taiwan and Hong Kong).
set(languages ar de es fr hi id it ja ko nl pl pt ru sv th tr vi zh-Hans zh-Hant)
set(locales_zh-Hans zh_CN zh_SG)
set(locales_zh-Hant zh_TW zh_HK)

function(read_table language out)
  file(READ "${STRINGS}/${language}.json" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(text_of table key out)
  string(JSON value ERROR_VARIABLE error GET "${table}" "${key}")
  if(error)
    message(FATAL_ERROR "${key}: ${error}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# A string value of a desktop entry: backslashes and control characters escaped.
function(entry_value text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A list value: the table keeps its words apart with ";"; each ends with one.
function(entry_list text out)
  entry_value("${text}" text)
  set(joined "")
  foreach(word IN LISTS text)
    string(STRIP "${word}" word)
    if(NOT word STREQUAL "")
      string(APPEND joined "${word};")
    endif()
  endforeach()
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

function(xml_text text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(locales_of language out)
  if(DEFINED locales_${language})
    set(${out} ${locales_${language}} PARENT_SCOPE)
  else()
    set(${out} ${language} PARENT_SCOPE)
  endif()
endfunction()

set(entry_keys Name GenericName Comment Keywords)
set(table_key_Name app_name)
set(table_key_GenericName desktop_entry_generic_name)
set(table_key_Comment desktop_entry_comment)
set(table_key_Keywords desktop_entry_keywords)

read_table(en english)
set(entry "[Desktop Entry]\nType=Application\nVersion=1.4\n")
foreach(key IN LISTS entry_keys)
  text_of("${english}" ${table_key_${key}} value)
  if(key STREQUAL "Keywords")
    entry_list("${value}" value)
  else()
    entry_value("${value}" value)
  endif()
  string(APPEND entry "${key}=${value}\n")
  foreach(language IN LISTS languages)
    read_table(${language} table)
    text_of("${table}" ${table_key_${key}} value)
    if(key STREQUAL "Keywords")
      entry_list("${value}" value)
    else()
      entry_value("${value}" value)
    endif()
    locales_of(${language} locales)
    foreach(locale IN LISTS locales)
      string(APPEND entry "${key}[${locale}]=${value}\n")
    endforeach()
  endforeach()
endforeach()
# The X11 class is the application name ("muralis"); Wayland gets the id itself.
string(APPEND entry
       "Exec=muralis\n"
       "Icon=${APP_ID}\n"
       "Terminal=false\n"
       "Categories=Settings;DesktopSettings;Qt;\n"
       "StartupNotify=true\n"
       "StartupWMClass=muralis\n"
       "Actions=quit;\n")
# The quit action (GNOME's dash and Plasma's task manager list it): the running copy
# ends, its video wallpaper with it; closing the window alone leaves the video playing.
text_of("${english}" desktop_action_quit value)
entry_value("${value}" value)
string(APPEND entry "\n[Desktop Action quit]\nName=${value}\n")
foreach(language IN LISTS languages)
  read_table(${language} table)
  text_of("${table}" desktop_action_quit value)
  entry_value("${value}" value)
  locales_of(${language} locales)
  foreach(locale IN LISTS locales)
    string(APPEND entry "Name[${locale}]=${value}\n")
  endforeach()
endforeach()
string(APPEND entry "Exec=muralis --quit\n")
file(WRITE "${OUTPUT}/applications/${APP_ID}.desktop.new" "${entry}")
file(RENAME "${OUTPUT}/applications/${APP_ID}.desktop.new" "${OUTPUT}/applications/${APP_ID}.desktop")

# The metainfo: the names and summaries in every language, the rest in English.
set(NAMES "")
set(SUMMARIES "")
text_of("${english}" app_name value)
xml_text("${value}" value)
string(APPEND NAMES "  <name>${value}</name>\n")
text_of("${english}" desktop_entry_comment value)
xml_text("${value}" value)
string(APPEND SUMMARIES "  <summary>${value}</summary>\n")
foreach(language IN LISTS languages)
  read_table(${language} table)
  locales_of(${language} locales)
  list(GET locales 0 locale)
  text_of("${table}" app_name value)
  xml_text("${value}" value)
  string(APPEND NAMES "  <name xml:lang=\"${locale}\">${value}</name>\n")
  text_of("${table}" desktop_entry_comment value)
  xml_text("${value}" value)
  string(APPEND SUMMARIES "  <summary xml:lang=\"${locale}\">${value}</summary>\n")
endforeach()
string(STRIP "${NAMES}" NAMES)
string(STRIP "${SUMMARIES}" SUMMARIES)
configure_file("${METAINFO_TEMPLATE}" "${OUTPUT}/metainfo/${APP_ID}.metainfo.xml" @ONLY)
