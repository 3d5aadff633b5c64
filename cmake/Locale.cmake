# Translation: extract locale/orvane.pot from the sources and compile every
# locale/<lang>/LC_MESSAGES/orvane.po into <build>/locale/<lang>/LC_MESSAGES/orvane.mo,
# next to the program, where start-up looks for catalogues.

find_program(XGETTEXT_EXECUTABLE xgettext)
find_program(MSGFMT_EXECUTABLE msgfmt)

if(XGETTEXT_EXECUTABLE)
  # Relative names keep the template's source references free of build paths.
  file(GLOB_RECURSE _i18n_sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
    ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
  list(SORT _i18n_sources)
  add_custom_target(pot
    COMMAND ${XGETTEXT_EXECUTABLE} --language=C++ --from-code=UTF-8
            --keyword=_ --keyword=ngettext:1,2 --package-name=orvane
            --sort-by-file --add-location=file
            -o ${CMAKE_BINARY_DIR}/orvane.pot.new ${_i18n_sources}
    COMMAND ${CMAKE_COMMAND} -DNEW=${CMAKE_BINARY_DIR}/orvane.pot.new
            -DOLD=${CMAKE_SOURCE_DIR}/locale/orvane.pot -P ${CMAKE_SOURCE_DIR}/cmake/UpdatePot.cmake
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Extracting locale/orvane.pot"
    VERBATIM)
endif()

if(MSGFMT_EXECUTABLE)
  file(GLOB _po_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/locale/*/LC_MESSAGES/orvane.po)
  set(_mo_files)
  foreach(_po ${_po_files})
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/locale ${_po})
    string(REGEX REPLACE "\\.po$" ".mo" _rel_mo ${_rel})
    set(_mo ${CMAKE_BINARY_DIR}/locale/${_rel_mo})
    get_filename_component(_mo_dir ${_mo} DIRECTORY)
    add_custom_command(OUTPUT ${_mo}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_mo_dir}
      COMMAND ${MSGFMT_EXECUTABLE} -o ${_mo} ${_po}
      DEPENDS ${_po} VERBATIM)
    list(APPEND _mo_files ${_mo})
  endforeach()
  add_custom_target(catalogues ALL DEPENDS ${_mo_files})
endif()
