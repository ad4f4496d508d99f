# cpack's own NSIS template, made per-user: it asks for no administrator and
# always installs for the user who runs it, in CPACK_NSIS_INSTALL_ROOT, with
# its keys in HKEY_CURRENT_USER; and before anything else it refuses to put
# an older version over a newer (RefuseDowngrade, in CPACK_NSIS_DEFINES).
# The template is CMake's, changed only here; a change of CMake's that one
# of these no longer matches fails the configure.
set(template ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in)
file(READ ${template} text)
# from;to;times it must be found
set(changes
  "RequestExecutionLevel admin|RequestExecutionLevel user|1"
  # The stock template installs for all users whenever it can.
  "SetShellVarContext all|SetShellVarContext current|4"
  # ... and for one user, in the Documents folder.
  "$DOCUMENTS\\@CPACK_PACKAGE_INSTALL_DIRECTORY@|@CPACK_NSIS_INSTALL_ROOT@\\@CPACK_PACKAGE_INSTALL_DIRECTORY@|1"
  "HKLM \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall|SHCTX \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall|4"
  "Function .onInit\n|Function .onInit\n  Call RefuseDowngrade\n|1"
  # The publisher's key, which the installer makes for its own, goes too once
  # it is empty.
  "  DeleteRegKey /ifempty SHCTX \"Software\\@CPACK_PACKAGE_VENDOR@\\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@\"\n|  DeleteRegKey /ifempty SHCTX \"Software\\@CPACK_PACKAGE_VENDOR@\\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@\"\n  DeleteRegKey /ifempty SHCTX \"Software\\@CPACK_PACKAGE_VENDOR@\"\n|1")
# The uninstaller's Delete lines, which cpack makes in the order the staging
# folder lists its files (and the uninstaller is packed in the installer):
# one for each file the File lines install, from the same list
# (installed_files, CMakeLists.txt).
if(NOT installed_files)
  message(FATAL_ERROR "installed_files is not set: the files the installer installs")
endif()
list(TRANSFORM installed_files PREPEND "  Delete \"$INSTDIR\\" OUTPUT_VARIABLE delete_lines)
list(TRANSFORM delete_lines APPEND "\"")
list(JOIN delete_lines "\n" delete_lines)
list(APPEND changes "@CPACK_NSIS_DELETE_FILES@\n|${delete_lines}\n|1")
foreach(change IN LISTS changes)
  string(REPLACE "|" ";" change "${change}")
  list(GET change 0 from)
  list(GET change 1 to)
  list(GET change 2 times)
  string(LENGTH "${text}" before)
  string(LENGTH "${from}" from_length)
  string(REPLACE "${from}" "" without "${text}")
  string(LENGTH "${without}" after)
  math(EXPR found "(${before} - ${after}) / ${from_length}")
  if(NOT found EQUAL times)
    message(FATAL_ERROR "${template}: \"${from}\" found ${found} times, not ${times}")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
endforeach()
set(nsis_modules ${CMAKE_CURRENT_BINARY_DIR}/nsis)
file(WRITE ${nsis_modules}/NSIS.template.in "${text}")
list(PREPEND CMAKE_MODULE_PATH ${nsis_modules})
