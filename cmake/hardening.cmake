# Hardened builds, as distributions build their packages; on by default for
# release builds.
#
# On Linux the flags come from Debian's dpkg-buildflags with every hardening
# feature (and every reproducibility one), read when the build is
# configured, so that they follow Debian's own choice; its -g -O2 are left
# out, the build type gives the optimisation.
# Two more, which Debian 12's does not give yet: stack-clash and control-flow
# protection.
#
# For Windows: ASLR (a relocatable image, at high-entropy addresses on
# x86_64) and DEP asked of the linker by name rather than left to its
# defaults, and the stack protector, whose runtime is linked in statically
# with the rest.
set(hardening_default OFF)
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(hardening_default ON)
endif()
option(BEAT_HARDENING "Build with the platform's hardening flags" ${hardening_default})
if(NOT BEAT_HARDENING)
  return()
endif()

if(WIN32)
  add_compile_options(-fstack-protector-strong)
  add_link_options(-fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    add_link_options(-Wl,--high-entropy-va)
  endif()
  return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  # Run in the source folder: Debian's flags map it to "." in file names.
  set(options "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=+all")
  foreach(kind IN ITEMS CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env ${options} "DEB_CXXFLAGS_MAINT_STRIP=-g -O2"
              ${DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    if(kind STREQUAL "LDFLAGS")
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
  endforeach()
else()
  message(WARNING "dpkg-buildflags not found: hardened only by the compiler's defaults "
                  "and the flags named here")
endif()
include(CheckCXXCompilerFlag)
foreach(flag IN ITEMS -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "accepts${flag}" accepted)
  check_cxx_compiler_flag(${flag} ${accepted})
  if(${accepted})
    add_compile_options(${flag})
    if(flag STREQUAL "-fcf-protection")
      # Our objects are marked for control-flow protection; Debian 12's C
      # start files (crti.o, crtn.o, Scrt1.o, libc_nonshared.a) are not,
      # and the linker keeps the marking only when every input has it, so
      # the link asserts it (hardening-check reads that marking). What the
      # assertion overstates: _init and _fini, from crti.o, begin without
      # ENDBR64, though the loader calls them indirectly, which
      # indirect-branch tracking would stop. It is inert: no Linux kernel
      # enforces indirect-branch tracking in user programs; shadow stacks,
      # which Linux does enforce where the C library asks, need no ENDBR64
      # (the start files' calls and returns pair as they should); and the
      # loader enables either only when every library loaded is marked,
      # which none of Debian 12's is.
      add_link_options(-Wl,-z,ibt -Wl,-z,shstk)
    endif()
  else()
    message(WARNING "the compiler does not offer ${flag} for this machine")
  endif()
endforeach()
