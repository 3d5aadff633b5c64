# Replaces the template with a freshly extracted one only when more than its
# creation date differs, so that extracting without text changes leaves the
# tree clean.  cmake -DNEW=<fresh file> -DOLD=<template> -P UpdatePot.cmake
function(read_without_date path out)
  if(EXISTS ${path})
    file(READ ${path} text)
    string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"" "" text "${text}")
  else()
    set(text "")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

read_without_date(${NEW} fresh)
read_without_date(${OLD} current)
if(NOT EXISTS ${OLD} OR NOT fresh STREQUAL current)
  file(COPY_FILE ${NEW} ${OLD})
  message(STATUS "Updated ${OLD}")
else()
  message(STATUS "${OLD} is up to date")
endif()
file(REMOVE ${NEW})
