# Screen readers' client libraries are their makers' to distribute: a build
# can take them from a folder and put them where the program looks for them.
#
# orvane_reader_libraries(<target> <folder> <destination>) adds <target>,
# built with everything, which copies each library (*.dll) of <folder> into
# <destination>, again whenever one of them changes or is added.
function(orvane_reader_libraries target folder destination)
  if(NOT IS_DIRECTORY "${folder}")
    message(FATAL_ERROR "The folder of reader libraries '${folder}' does not exist")
  endif()
  # Any case of the extension: the files come from Windows.
  file(GLOB _libraries CONFIGURE_DEPENDS "${folder}/*.[dD][lL][lL]")
  if(NOT _libraries)
    message(WARNING "The folder of reader libraries '${folder}' holds no .dll file")
  endif()
  set(_copies)
  foreach(_library IN LISTS _libraries)
    get_filename_component(_name "${_library}" NAME)
    add_custom_command(OUTPUT "${destination}/${_name}"
      COMMAND ${CMAKE_COMMAND} -E copy "${_library}" "${destination}/${_name}"
      DEPENDS "${_library}"
      COMMENT "Copying the reader library ${_name} beside the program"
      VERBATIM)
    list(APPEND _copies "${destination}/${_name}")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${_copies})
endfunction()
