# cmake -DMAP=... -DREADME=... -P check_layer_map.cmake: the README's map of
# the layers is the one their libraries' links draw.
file(READ "${MAP}" map)
file(READ "${README}" readme)
string(FIND "${readme}" ":\n\n${map}\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the README's map of the layers is not the one the links draw; the links draw:\n${map}")
endif()
message(STATUS "the README's map of the layers is the one the links draw")
