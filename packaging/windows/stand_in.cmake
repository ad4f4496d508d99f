# Run by cpack in the staging tree before it packs (CPACK_PRE_BUILD_SCRIPTS).
# For the installer's tests alone: with CPACK_BEAT_STAND_IN set (cpack -D),
# the file it names takes beat.exe's place, so that the installed program
# gives the window tests its account of its beat (tests/win32/probe.cpp).
if(CPACK_BEAT_STAND_IN)
  file(COPY_FILE ${CPACK_BEAT_STAND_IN} ${CPACK_TEMPORARY_DIRECTORY}/beat.exe)
endif()
