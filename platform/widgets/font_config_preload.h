#pragma once
// Fontconfig's configuration and font caches, read on a thread of their own
// (a kernel worker thread: it takes no interrupt) while the Qt application
// connects to the display.
//
// The first text a window lays out makes Qt ask fontconfig for its fonts, and
// fontconfig then parses its configuration files and maps the caches of
// every installed font: work that would otherwise stand between the start
// and the window appearing. Loaded here, it runs beside the connection to the
// display, which mostly waits for the server. fontconfig's global
// configuration is built once and shared by every thread (a second loader
// only waits for, or discards its copy in favour of, the first), so Qt finds
// exactly the configuration it would have read itself and chooses the same
// fonts.

#include <optional>
#include <thread>

namespace cipherdesk::widgets {

class FontConfigPreload {
 public:
  // Starts reading at once.
  FontConfigPreload();
  // Returns once fontconfig's configuration is in place.
  ~FontConfigPreload();
  FontConfigPreload(const FontConfigPreload&) = delete;
  FontConfigPreload& operator=(const FontConfigPreload&) = delete;

 private:
  std::optional<std::thread> reader_;
};

}  // namespace cipherdesk::widgets
