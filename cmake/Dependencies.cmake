# Third-party libraries, wrapped in small interface targets so that the
# layers say what they need: wxBase for the logic layers, wxCore for the GUI.

find_package(Threads REQUIRED)
if(CMAKE_CROSSCOMPILING)
  # Header-only: the build host's copy serves every target. Copied so that
  # the host's /usr/include never lands on the cross compiler's search path.
  find_path(ORVANE_HOST_NLOHMANN_JSON nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
            NO_DEFAULT_PATH REQUIRED)
  file(COPY ${ORVANE_HOST_NLOHMANN_JSON}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/host-include)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE
                             ${CMAKE_BINARY_DIR}/host-include)
else()
  find_package(nlohmann_json 3 REQUIRED)
endif()

if(CMAKE_CROSSCOMPILING AND ORVANE_WX_PREFIX)
  # A wxWidgets built for the target (scripts/build-windows.sh): its
  # wx-config, and its folder searched like the target's own.
  list(APPEND CMAKE_FIND_ROOT_PATH ${ORVANE_WX_PREFIX})
  set(wxWidgets_CONFIG_EXECUTABLE ${ORVANE_WX_PREFIX}/bin/wx-config CACHE FILEPATH "")
endif()
find_package(wxWidgets 3.2 REQUIRED COMPONENTS base)
add_library(orvane_wxbase INTERFACE)
target_include_directories(orvane_wxbase SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(orvane_wxbase INTERFACE ${wxWidgets_DEFINITIONS}
  $<$<CONFIG:Debug>:${wxWidgets_DEFINITIONS_DEBUG}>)
target_compile_options(orvane_wxbase INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(orvane_wxbase INTERFACE ${wxWidgets_LIBRARIES} Threads::Threads)

find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base)
add_library(orvane_wxcore INTERFACE)
target_include_directories(orvane_wxcore SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(orvane_wxcore INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(orvane_wxcore INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(orvane_wxcore INTERFACE ${wxWidgets_LIBRARIES} Threads::Threads)

add_library(orvane_platform_deps INTERFACE)
add_library(orvane_gtk INTERFACE)
if(WIN32)
  # ole32, oleaut32, uuid + sapi: the screen readers' automation objects and
  # SAPI 5 speech; the rest: the signature check and the shell.
  target_link_libraries(orvane_platform_deps INTERFACE user32 wintrust crypt32 shell32 ole32 oleaut32 uuid sapi)
else()
  find_package(PkgConfig REQUIRED)
  # speech-dispatcher: the screen-reader output on Linux
  pkg_check_modules(SPEECHD REQUIRED IMPORTED_TARGET speech-dispatcher)
  target_link_libraries(orvane_platform_deps INTERFACE PkgConfig::SPEECHD)
  # GTK/ATK: lets the accessibility helper name widgets for AT-SPI
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  target_link_libraries(orvane_gtk INTERFACE PkgConfig::GTK3)
  target_compile_definitions(orvane_gtk INTERFACE ORVANE_HAVE_GTK=1)
endif()

# The HTTP client's back-end: WinHTTP, part of Windows (no libcurl to
# cross-build and ship), and libcurl elsewhere.
add_library(orvane_http INTERFACE)
if(WIN32)
  target_link_libraries(orvane_http INTERFACE winhttp shlwapi)
else()
  find_package(CURL REQUIRED)
  target_link_libraries(orvane_http INTERFACE CURL::libcurl)
endif()
