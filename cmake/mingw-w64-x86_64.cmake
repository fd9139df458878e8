# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix thread model is preferred when installed, since it is the one that supports std::thread; the DLL links
# the C and C++ runtimes statically either way.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DISCON_MINGW_PREFIX x86_64-w64-mingw32)
find_program(DISCON_MINGW_CC NAMES ${DISCON_MINGW_PREFIX}-gcc-posix ${DISCON_MINGW_PREFIX}-gcc REQUIRED)
find_program(DISCON_MINGW_CXX NAMES ${DISCON_MINGW_PREFIX}-g++-posix ${DISCON_MINGW_PREFIX}-g++ REQUIRED)
set(CMAKE_C_COMPILER ${DISCON_MINGW_CC})
set(CMAKE_CXX_COMPILER ${DISCON_MINGW_CXX})
set(CMAKE_RC_COMPILER ${DISCON_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DISCON_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
