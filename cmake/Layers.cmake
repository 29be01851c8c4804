# Layering enforced by the build. Each layer's library exposes only its own
# headers: they are linked, one symbolic link each, into an include root of
# the layer's own under the build tree. A file can then include a header only
# from its own layer or from a layer its library links, so an include that
# points up the layers (kernel -> crypto, say) fails to compile.
#
# cipherdesk_layer_headers(TARGET FOLDER): TARGET's headers are FOLDER/*.h
# (not its subfolders, which are layers of their own).
function(cipherdesk_layer_headers target folder)
  set(root "${CMAKE_BINARY_DIR}/layers/${target}")
  set(source "${PROJECT_SOURCE_DIR}/${folder}")
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${source}" "${source}/*.h")
  file(MAKE_DIRECTORY "${root}/${folder}")
  file(GLOB linked RELATIVE "${root}/${folder}" "${root}/${folder}/*.h")
  foreach(header IN LISTS linked)
    if(NOT header IN_LIST headers)
      file(REMOVE "${root}/${folder}/${header}")
    endif()
  endforeach()
  foreach(header IN LISTS headers)
    file(CREATE_LINK "${source}/${header}" "${root}/${folder}/${header}" SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC "${root}")
endfunction()
