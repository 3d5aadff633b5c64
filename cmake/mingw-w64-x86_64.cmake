# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (POSIX-threads
# compilers: the program uses std::thread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ORVANE_MINGW_HOST x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ORVANE_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVANE_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVANE_MINGW_HOST}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ORVANE_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs run here under Wine (tests, try_run), each in the Wine
# session of the test run under way or else in a private one of its own:
# never in the user's default prefix, whose server comes and goes.
get_filename_component(_orvane_wine_session ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-session.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${_orvane_wine_session} within wine)

# One self-contained .exe: no MinGW runtime DLLs to ship beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
