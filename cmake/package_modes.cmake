# Run by cpack in the staging tree before it packs (CPACK_PRE_BUILD_SCRIPTS):
# folders and programs rwxr-xr-x, other files rw-r--r--, as under umask 022,
# whatever the umask the build ran under. (Windows keeps no such modes.)
if(CMAKE_HOST_UNIX)
  execute_process(COMMAND chmod -R u=rwX,go=rX ${CPACK_TEMPORARY_DIRECTORY}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
