# Makes the Debian changelog from NEWS, the one place of the release notes:
# an entry for each version, with every item of its sections (the items
# keep their lines), signed by the maintainer on the day NEWS gives, at
# midnight UTC.
#
#   cmake -DNEWS=NEWS -DMAINTAINER="NAME <EMAIL>" -DOUTPUT=changelog -P news_to_changelog.cmake
file(STRINGS ${NEWS} lines)
set(out "")
set(version "")
function(close_entry)
  if(version)
    execute_process(COMMAND date -u -R -d ${date} OUTPUT_VARIABLE stamp
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND out "\n -- ${MAINTAINER}  ${stamp}\n\n")
    set(out "${out}" PARENT_SCOPE)
  endif()
endfunction()
set(ENV{LC_ALL} C)
foreach(line IN LISTS lines)
  if(line MATCHES "^Version (.+)$")
    close_entry()
    set(version ${CMAKE_MATCH_1})
    string(APPEND out "beat (${version}) unstable; urgency=medium\n\n")
  elseif(line MATCHES "^Released: ([0-9-]+)$")
    set(date ${CMAKE_MATCH_1})
  elseif(line MATCHES "^ \\* (.*)$")
    string(APPEND out "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^   (.*)$")
    string(APPEND out "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
close_entry()
if(NOT version)
  message(FATAL_ERROR "${NEWS}: no version in it")
endif()
string(REGEX REPLACE "\n\n$" "\n" out "${out}")
file(WRITE ${OUTPUT} "${out}")
