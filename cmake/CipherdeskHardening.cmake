# Hardening for every binary of this tree, as Debian builds its own packages:
# fortified libc calls when optimising, stack protector, stack clash
# protection, control-flow protection where the target has it, position
# independent executables and a read-only, immediately bound relocation table.
# tests/build/hardening_test.sh reads the built programs and fails if one of
# these is missing.
#
# Off under the sanitizers and for the fuzz targets: they instrument memory
# access themselves and do not combine well with _FORTIFY_SOURCE.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(CIPHERDESK_HARDENED OFF)
set(CIPHERDESK_FORTIFIED OFF)
if(CIPHERDESK_SANITIZE OR CIPHERDESK_BUILD_FUZZ)
  return()
endif()
set(CIPHERDESK_HARDENED ON)
set(optimised_types Release RelWithDebInfo MinSizeRel)
if(CMAKE_BUILD_TYPE IN_LIST optimised_types)
  set(CIPHERDESK_FORTIFIED ON)
endif()

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# _FORTIFY_SOURCE needs optimisation; undefine first so that a compiler which
# predefines another level does not warn of a redefinition.
if(CIPHERDESK_FORTIFIED)
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()
add_compile_options(-fstack-protector-strong)

foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "CIPHERDESK_HAS${flag}" result)
  check_cxx_compiler_flag(${flag} ${result})
  if(${result})
    add_compile_options(${flag})
  endif()
endforeach()

add_link_options(-Wl,-z,relro,-z,now)
