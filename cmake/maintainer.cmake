# Who answers for the packages, Linux and Windows alike: Debian's own
# DEBFULLNAME and DEBEMAIL when set. BEAT_PUBLISHER is its name alone, as
# Windows shows a program's publisher.
if(DEFINED ENV{DEBEMAIL})
  set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(maintainer "beat developers <beat-developers@example.org>")
endif()
set(BEAT_MAINTAINER ${maintainer} CACHE STRING "The package's maintainer, as Debian writes it")
string(REGEX REPLACE " *<.*$" "" BEAT_PUBLISHER "${BEAT_MAINTAINER}")
string(REGEX MATCH "<(.*)>" BEAT_CONTACT "${BEAT_MAINTAINER}")
set(BEAT_CONTACT "${CMAKE_MATCH_1}")
