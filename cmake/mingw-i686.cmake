# Cross toolchain: 32-bit Windows.
set(VEMTO_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
