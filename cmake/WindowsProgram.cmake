# What orvane.exe carries on Windows: its resources (icon, manifest, version
# information from the project's version), and its debug information in a
# file of its own beside it, orvane.exe.debug, which a debugger finds by the
# link the stripped program keeps to it; and beside it too, the screen
# readers' client libraries from ORVANE_READER_LIBRARIES when that is set.
enable_language(RC)

# Windows refuses to start a program whose manifest identity has a version
# of other than four parts (Wine does not): the project's version, padded.
include(${CMAKE_CURRENT_LIST_DIR}/VersionQuad.cmake)
orvane_version_quad("${PROJECT_VERSION}" _quad)
if(_quad_ERROR)
  message(FATAL_ERROR "The project's version cannot be the program's Windows version: ${_quad_ERROR}")
endif()
list(JOIN _quad "," ORVANE_VERSION_QUAD)
list(JOIN _quad "." ORVANE_VERSION_QUAD_DOTS)

set(_resources ${PROJECT_SOURCE_DIR}/src/app/windows)
set(ORVANE_RC_ICON ${_resources}/orvane.ico)
set(ORVANE_RC_MANIFEST ${CMAKE_BINARY_DIR}/orvane.manifest)
configure_file(${_resources}/orvane.manifest.in ${ORVANE_RC_MANIFEST} @ONLY)
configure_file(${_resources}/orvane.rc.in ${CMAKE_BINARY_DIR}/orvane.rc @ONLY)
target_sources(orvane PRIVATE ${CMAKE_BINARY_DIR}/orvane.rc)
# The resource compiler reads the icon and the manifest by name: a change to
# either rebuilds the resources.
set_property(SOURCE ${CMAKE_BINARY_DIR}/orvane.rc APPEND PROPERTY OBJECT_DEPENDS
             ${ORVANE_RC_ICON} ${ORVANE_RC_MANIFEST})

if(MINGW)
  find_program(ORVANE_OBJCOPY NAMES ${ORVANE_MINGW_HOST}-objcopy objcopy REQUIRED)
  add_custom_command(TARGET orvane POST_BUILD
    COMMAND ${ORVANE_OBJCOPY} --only-keep-debug orvane.exe orvane.exe.debug
    COMMAND ${ORVANE_OBJCOPY} --strip-debug --add-gnu-debuglink=orvane.exe.debug orvane.exe
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    BYPRODUCTS ${CMAKE_BINARY_DIR}/orvane.exe.debug
    VERBATIM)
endif()

# The program looks for a reader's library in its own folder (or the system
# folder); without it that reader is not detected.
set(ORVANE_READER_LIBRARIES "" CACHE PATH
    "A folder of screen readers' client libraries (*.dll), copied beside orvane.exe")
if(ORVANE_READER_LIBRARIES)
  include(${CMAKE_CURRENT_LIST_DIR}/ReaderLibraries.cmake)
  get_target_property(_program_folder orvane RUNTIME_OUTPUT_DIRECTORY)
  orvane_reader_libraries(orvane_reader_libraries "${ORVANE_READER_LIBRARIES}" "${_program_folder}")
endif()
