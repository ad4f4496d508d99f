# Cross-build for Windows (i686).
set(BEAT_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
