# Reproducible builds: one commit gives the same bytes wherever, whenever and
# by whomever it is built.
#
# File names the compiler writes (__FILE__, debug information) are relative to
# the source folder, in every build, hardened or not. A debugger finds the
# sources when run from the source folder.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)

# The modes of the package's and the archives' members: cpack copies them from
# the staging tree, whose folders CMake makes with mode 755 less the umask.
# They are set there before packing (package_modes.cmake), so the umask of
# the build does not show.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_modes.cmake)

# The time stamps the tools write (the Windows executable's header, the
# files' times in the package and the archives, Qt's resources, the
# compiler's __DATE__) come from SOURCE_DATE_EPOCH, as given or else the last
# commit's date. Tools run by the build read it from their environment, where
# scripts/release puts it; the linker and cpack get it here as well.
include(${CMAKE_CURRENT_LIST_DIR}/source_date_epoch.cmake)
if(NOT source_date_epoch MATCHES "^[0-9]+$")
  message(WARNING "No SOURCE_DATE_EPOCH and no git commit to take it from: the build writes "
                  "the time it is made, so it will not be reproducible. Set SOURCE_DATE_EPOCH "
                  "(seconds since 1970) to the source's date.")
  return()
endif()

# The linker writes it into the Windows executable's header.
if(WIN32)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${source_date_epoch}
      ${CMAKE_CXX_LINKER_LAUNCHER})
endif()
# cpack writes it as the files' times in the package and the zips: it runs
# this script before it packs. A zip holds local times: they are written as
# in UTC, whatever the machine's zone.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack_time_stamps.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
     "  set(ENV{SOURCE_DATE_EPOCH} ${source_date_epoch})\n"
     "endif()\n"
     "set(ENV{TZ} UTC0)\n")
