# The four-part version n.n.n.n (each 0-65535) that Windows reads in a
# program's manifest identity and version information: a project version of
# one to four parts, padded with zeros.
#
# orvane_version_quad(<version> <out>) sets <out> to the list of the four
# parts, and <out>_ERROR to a message (and <out> to empty) when <version>
# cannot be written so.
function(orvane_version_quad version out)
  set(${out} "" PARENT_SCOPE)
  set(_error "")
  # Split by hand: a list made from the parts would drop empty ones.
  string(REPLACE "." ";" _parts "${version}")
  list(LENGTH _parts _count)
  if(version STREQUAL "" OR _count GREATER 4)
    set(_error "'${version}' is not a version of one to four parts")
  endif()
  set(_quad)
  if(NOT _error)
    foreach(_part IN LISTS _parts)
      if(NOT _part MATCHES "^[0-9]+$")
        set(_error "'${version}': part '${_part}' is not a number")
        break()
      endif()
      string(REGEX REPLACE "^0+([0-9])" "\\1" _part "${_part}")
      # Five digits at most, so that the comparison never overflows.
      string(LENGTH "${_part}" _digits)
      if(_digits GREATER 5 OR _part GREATER 65535)
        set(_error "'${version}': part '${_part}' is greater than 65535")
        break()
      endif()
      list(APPEND _quad "${_part}")
    endforeach()
  endif()
  if(_error)
    set(${out}_ERROR "${_error}" PARENT_SCOPE)
    return()
  endif()
  while(_count LESS 4)
    list(APPEND _quad 0)
    math(EXPR _count "${_count} + 1")
  endwhile()
  set(${out} "${_quad}" PARENT_SCOPE)
  set(${out}_ERROR "" PARENT_SCOPE)
endfunction()
