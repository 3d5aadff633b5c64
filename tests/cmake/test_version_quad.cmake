# The four-part version of the Windows resources, for project versions of one
# to four parts and for versions that cannot be written so.
# Run: cmake -P test_version_quad.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VersionQuad.cmake)

# version | expected four parts, or ERROR
set(cases
  "1|1.0.0.0"
  "1.0|1.0.0.0"
  "2.5|2.5.0.0"
  "1.2.3|1.2.3.0"
  "1.2.3.4|1.2.3.4"
  "0.0.0.0|0.0.0.0"
  "65535.65535.65535.65535|65535.65535.65535.65535"
  "007.08|7.8.0.0"
  "|ERROR"
  "1.2.3.4.5|ERROR"
  "65536|ERROR"
  "1.99999999999999999999|ERROR"
  "1..2|ERROR"
  "1.|ERROR"
  "1.0-rc1|ERROR"
  "v1|ERROR"
)
set(failures 0)
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} version)
  math(EXPR rest "${bar} + 1")
  string(SUBSTRING "${case}" ${rest} -1 expected)
  orvane_version_quad("${version}" quad)
  if(quad_ERROR)
    set(got "ERROR")
  else()
    list(JOIN quad "." got)
    list(LENGTH quad count)
    if(NOT count EQUAL 4)
      set(got "${got} (${count} parts)")
    endif()
  endif()
  if(got STREQUAL expected)
    message(STATUS "'${version}' -> ${got}")
  else()
    message(SEND_ERROR "'${version}': expected ${expected}, got ${got} ${quad_ERROR}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} version(s) wrong")
endif()
