# Cross-building the Windows programs on Debian with its MinGW-w64 packages
# (g++-mingw-w64-x86-64-posix).  Programs built here run on 64-bit Windows,
# and on Linux under Wine, which the build uses to run the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FENWA_MINGW_PREFIX x86_64-w64-mingw32)
# The "posix" flavour of the compiler has std::thread and std::mutex; the
# programs are linked statically, so its thread library ships inside them.
set(CMAKE_C_COMPILER ${FENWA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FENWA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${FENWA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FENWA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(FENWA_WINE NAMES wine wine64)
if(FENWA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FENWA_WINE})
endif()
