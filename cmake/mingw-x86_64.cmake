# Cross toolchain: 64-bit Windows.
set(VEMTO_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
