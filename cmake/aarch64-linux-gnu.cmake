# Cross-compiling for 64-bit Arm Linux with Debian's aarch64 cross compiler.
# CLOAKWING_AARCH64_PREFIX names the folder scripts/aarch64-toolchain.sh filled with OpenSSL's
# libcrypto and GoogleTest built for aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT CLOAKWING_AARCH64_PREFIX AND DEFINED ENV{CLOAKWING_AARCH64_PREFIX})
  set(CLOAKWING_AARCH64_PREFIX "$ENV{CLOAKWING_AARCH64_PREFIX}")
endif()
# try_compile projects see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CLOAKWING_AARCH64_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu ${CLOAKWING_AARCH64_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static programs run under plain qemu-aarch64, with no Arm loader or libraries to point it at.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
