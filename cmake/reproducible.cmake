# Reproducible builds: one commit gives the same bytes wherever, whenever and
# by whomever it is built. File names in the Linux objects are made relative
# by Debian's flags (hardening.cmake); the Windows release build writes none.
# Here: the time stamps the tools write, the Windows executable's header and
# the files' times in the package and the archives, come from
# SOURCE_DATE_EPOCH, as given or else the last commit's date.
#
# The package's folders are made with these modes, less what the umask takes
# away (the archives take even their members' modes from it): releases are
# made under umask 022 (scripts/release), as Debian's own package builds are.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(source_date_epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git log -1 --format=%ct
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT source_date_epoch MATCHES "^[0-9]+$")
  message(STATUS "No SOURCE_DATE_EPOCH and no commit to take it from: "
                 "the build writes the time it is made")
  return()
endif()

if(WIN32)
  # The linker reads it from its environment, for the executable's header.
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${source_date_epoch}
      ${CMAKE_CXX_LINKER_LAUNCHER})
endif()
# So does cpack, which runs this script before it makes a package. A zip
# holds local times: they are written as in UTC, whatever the machine's zone.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/source_date_epoch.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
     "  set(ENV{SOURCE_DATE_EPOCH} ${source_date_epoch})\n"
     "endif()\n"
     "set(ENV{TZ} UTC0)\n")
