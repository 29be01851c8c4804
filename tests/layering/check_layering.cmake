# cmake -DBUILD_DIR=... -P check_layering.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target layering_probe_own
  RESULT_VARIABLE own_result OUTPUT_VARIABLE own_output ERROR_VARIABLE own_output)
if(NOT own_result EQUAL 0)
  message(FATAL_ERROR "a file of the kernel layer cannot include the kernel's own header:\n${own_output}")
endif()

# refused(PROBE HEADER-PATTERN WHAT): building PROBE must fail, and on the
# missing header.
function(refused probe header what)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${probe}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    message(FATAL_ERROR "${what} was included")
  endif()
  if(NOT output MATCHES "${header}'?:? (No such file or directory|file not found)")
    message(FATAL_ERROR "${what} was refused for another reason than the missing header:\n${output}")
  endif()
endfunction()

refused(layering_probe_upward "crypto/cipher_procedures\\.h" "in the kernel layer, a header of the crypto layer")
refused(layering_probe_engine "file_engine/read_ahead\\.h" "outside the toolkit, a header of the toolkit's file engine")
refused(layering_probe_cli_provider "platform/cryptoapi/handle_table\\.h"
  "in the command line, a header of the provider's insides")
refused(layering_probe_cli_engine "file_engine/read_ahead\\.h" "in the command line, a header of the toolkit's file engine")
message(STATUS "an include up the layers, into the provider's insides or into the toolkit's file engine, is refused")
