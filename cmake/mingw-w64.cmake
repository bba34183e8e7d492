# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix threading variant, for
# std::thread). CLOAKWING_WINDOWS_PREFIX names the folder scripts/windows-toolchain.sh filled with
# OpenSSL's libcrypto and GoogleTest built for Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT CLOAKWING_WINDOWS_PREFIX AND DEFINED ENV{CLOAKWING_WINDOWS_PREFIX})
  set(CLOAKWING_WINDOWS_PREFIX "$ENV{CLOAKWING_WINDOWS_PREFIX}")
endif()
# try_compile projects see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CLOAKWING_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CLOAKWING_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One .exe that runs by itself: no libstdc++, libgcc or winpthread DLLs to carry around.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Tests run the programs under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
