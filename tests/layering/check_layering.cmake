# cmake -DBUILD_DIR=... -P check_layering.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target layering_probe_own
  RESULT_VARIABLE own_result OUTPUT_VARIABLE own_output ERROR_VARIABLE own_output)
if(NOT own_result EQUAL 0)
  message(FATAL_ERROR "a file of the kernel layer cannot include the kernel's own header:\n${own_output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target layering_probe_upward
  RESULT_VARIABLE upward_result OUTPUT_VARIABLE upward_output ERROR_VARIABLE upward_output)
if(upward_result EQUAL 0)
  message(FATAL_ERROR "a file of the kernel layer included a header of the crypto layer")
endif()
if(NOT upward_output MATCHES "crypto/cipher_procedures\\.h'?:? (No such file or directory|file not found)")
  message(FATAL_ERROR "the upward include failed for another reason than the missing header:\n${upward_output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target layering_probe_engine
  RESULT_VARIABLE engine_result OUTPUT_VARIABLE engine_output ERROR_VARIABLE engine_output)
if(engine_result EQUAL 0)
  message(FATAL_ERROR "a file outside the toolkit included a header of the toolkit's file engine")
endif()
if(NOT engine_output MATCHES "file_engine/read_ahead\\.h'?:? (No such file or directory|file not found)")
  message(FATAL_ERROR "the engine include failed for another reason than the missing header:\n${engine_output}")
endif()
message(STATUS "an include up the layers, or into the toolkit's file engine, is refused")
