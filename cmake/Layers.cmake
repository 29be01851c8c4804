# Layering enforced by the build. Each layer's library exposes only its own
# headers: they are linked, one symbolic link each, into an include root of
# the layer's own under the build tree. A file can then include a header only
# from its own layer or from a layer its library links, so an include that
# points up the layers (kernel -> crypto, say) fails to compile.
#
# cipherdesk_layer_headers(TARGET FOLDER [INTERNAL HEADER...]): TARGET's
# headers are FOLDER/*.h (not its subfolders, which are layers of their own
# unless the call is made for them too).
# Those named INTERNAL are the layer's insides: they go into a second root
# that only the layer itself reaches, and its own tests through
# cipherdesk_reach_internals, under the same names, so that the layers above
# cannot include them.
function(cipherdesk_layer_headers target folder)
  cmake_parse_arguments(ARG "" "" "INTERNAL" ${ARGN})
  set(source "${PROJECT_SOURCE_DIR}/${folder}")
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${source}" "${source}/*.h")
  set(exported ${headers})
  if(ARG_INTERNAL)
    list(REMOVE_ITEM exported ${ARG_INTERNAL})
  endif()
  # A layer whose headers lie in several folders (cli/, cli/commands/,
  # cli/support/) is named in the map by the first.
  get_property(named TARGET ${target} PROPERTY CIPHERDESK_LAYER_FOLDER SET)
  if(NOT named)
    set_property(GLOBAL APPEND PROPERTY CIPHERDESK_LAYERS ${target})
    set_property(TARGET ${target} PROPERTY CIPHERDESK_LAYER_FOLDER "${folder}")
  endif()
  cipherdesk_link_headers("${CMAKE_BINARY_DIR}/layers/${target}" "${folder}" "${exported}")
  target_include_directories(${target} PUBLIC "${CMAKE_BINARY_DIR}/layers/${target}")
  if(ARG_INTERNAL)
    set(internal_root "${CMAKE_BINARY_DIR}/layers/${target}_internal")
    cipherdesk_link_headers("${internal_root}" "${folder}" "${ARG_INTERNAL}")
    target_include_directories(${target} PRIVATE "${internal_root}")
    set_property(TARGET ${target} PROPERTY CIPHERDESK_INTERNAL_ROOT "${internal_root}")
  endif()
endfunction()

# cipherdesk_reach_internals(TARGET LAYER): TARGET (a layer's own tests, its
# fault seam, a fuzzer of its insides) reaches LAYER's internal headers.
function(cipherdesk_reach_internals target layer)
  get_property(root TARGET ${layer} PROPERTY CIPHERDESK_INTERNAL_ROOT)
  target_include_directories(${target} PRIVATE "${root}")
endfunction()

# The links of `headers` (names in FOLDER) under ROOT/FOLDER, and no others.
function(cipherdesk_link_headers root folder headers)
  set(source "${PROJECT_SOURCE_DIR}/${folder}")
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
endfunction()

# The map of the layers, drawn from their libraries' links: one line an
# arrow, from the layer used to the layer using it, in the order the layers
# are added. The README's "How the house is built" shows the same lines; the
# layering test compares them.
function(cipherdesk_write_layer_map file)
  get_property(layers GLOBAL PROPERTY CIPHERDESK_LAYERS)
  set(map "")
  foreach(user IN LISTS layers)
    get_target_property(user_folder ${user} CIPHERDESK_LAYER_FOLDER)
    get_target_property(links ${user} LINK_LIBRARIES)
    foreach(used IN LISTS links)
      if(used IN_LIST layers)
        get_target_property(used_folder ${used} CIPHERDESK_LAYER_FOLDER)
        string(LENGTH "${used_folder}" length)
        math(EXPR padding "18 - ${length}")
        string(REPEAT " " ${padding} pad)
        string(APPEND map "    ${used_folder}${pad} <- ${user_folder}\n")
      endif()
    endforeach()
  endforeach()
  file(WRITE "${file}" "${map}")
endfunction()
