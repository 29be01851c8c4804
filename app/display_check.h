#pragma once
// Whether the window has somewhere to open: without a display Qt stops with a
// message about platform plugins that tells the user nothing useful.

namespace cipherdesk {

// True when DISPLAY or WAYLAND_DISPLAY is set, or QT_QPA_PLATFORM names a
// platform explicitly (offscreen, vnc, ...), which then is the caller's choice.
[[nodiscard]] bool DisplayAvailable();

// What the program says on standard error when there is none.
[[nodiscard]] const char* NoDisplayMessage();

}  // namespace cipherdesk
