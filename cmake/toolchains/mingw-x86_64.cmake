# Cross-build for Windows (x86_64).
set(BEAT_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
