# The Windows build (make windows): Debian's MinGW-w64 cross compiler for
# 64-bit Windows, the POSIX thread model (std::thread), everything linked
# statically so that zenobra.exe needs no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZENOBRA_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZENOBRA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZENOBRA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZENOBRA_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZENOBRA_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Debian's MinGW zlib (libz-mingw-w64-dev), the static library.
set(ZLIB_USE_STATIC_LIBS ON)
