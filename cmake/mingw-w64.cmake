# Cross-compiling nydwin with mingw-w64 (the posix-threads flavour of GCC).
# Use: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake ...
# The tests run under wine (see tests/win/wine-run.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NYD_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NYD_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NYD_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${NYD_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${NYD_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
