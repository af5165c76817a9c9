# Writes the Debian changelog from its template and compresses it (gzip -9n, so the
# same text gives the same bytes).
#
#   cmake -DTEMPLATE=<changelog.in> -DVERSION=<x.y.z> -DMAINTAINER=<name <mail>> -DOUTPUT=<file.gz> -P changelog.cmake
cmake_minimum_required(VERSION 3.25)
# The date of the build, or SOURCE_DATE_EPOCH when set.
string(TIMESTAMP DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
get_filename_component(folder "${OUTPUT}" DIRECTORY)
configure_file("${TEMPLATE}" "${folder}/changelog" @ONLY)
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND "${GZIP}" -9 -n -c "${folder}/changelog" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed: ${result}")
endif()
