# The warnings every target of this tree is built with. They are errors only
# when CIPHERDESK_WERROR is on (scripts/test.sh, and so CI, turns it on): a
# newer compiler's new warning must not stop someone else's build.
option(CIPHERDESK_WERROR "Treat compiler warnings as errors" OFF)
set(CMAKE_COMPILE_WARNING_AS_ERROR ${CIPHERDESK_WERROR})

add_compile_options(
  -Wall
  -Wextra
  # The message tables are rendered through C-style format strings.
  -Wformat=2
  -Wnon-virtual-dtor
  -Wold-style-cast
  -Wshadow)
