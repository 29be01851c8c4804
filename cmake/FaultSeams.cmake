# Test seams: process-wide switches that make provider operations, file
# streams, buffer allocations or key store writes fail, for the tests of the
# paths that handle those failures. The shipped programs must carry none.
#
# Each layer's library holds an unarmed stand-in for the questions its code
# asks of its seam ("is a fault armed?": never). The armed seam, with its
# state and the functions that arm it, is an object library of its own that
# only the test programs link. Its object files come before every library on
# their link line and define the same symbols, so the linker never takes the
# stand-in from the archive; every other program (the shipped ones, the
# benchmark, the fuzzers) gets the stand-in and no way to arm anything.
# tests/packaging/fault_seams_test.sh reads the symbols of the programs to
# show it.
#
# Each seam is named alike: NAME_seam.h declares what the tests arm and what
# the layer's code asks (or NAME_seam_state.h holds the questions, where the
# layer keeps them to itself), NAME_seam.cpp is the armed seam and
# NAME_seam_unarmed.cpp the stand-in.

# cipherdesk_fault_seam(NAME LAYER-LIBRARY SOURCE...): the armed seam of a
# layer, compiled only when a test program needs it.
function(cipherdesk_fault_seam name layer)
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${ARGN})
  target_link_libraries(${name} PRIVATE ${layer})
  set_property(GLOBAL APPEND PROPERTY CIPHERDESK_FAULT_SEAMS ${name})
endfunction()

# cipherdesk_link_fault_seams(TARGET): TARGET gets every armed seam in place
# of the stand-ins.
function(cipherdesk_link_fault_seams target)
  get_property(seams GLOBAL PROPERTY CIPHERDESK_FAULT_SEAMS)
  target_link_libraries(${target} PRIVATE ${seams})
endfunction()
