#include "app/display_check.h"

#include <cstdlib>

namespace cipherdesk {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool DisplayAvailable() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM"); }

const char* NoDisplayMessage() {
  return "cipherdesk: there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
         "Start it from a desktop session, or under a virtual display: xvfb-run -a cipherdesk\n"
         "Without a display, cipherdesk-cli does the same work from the command line.\n";
}

}  // namespace cipherdesk
