#pragma once
// The program's icon MAINICON, a 32 x 32 picture compiled into the program.

#include <QString>

namespace cipherdesk {

// The icon's resource path.
[[nodiscard]] QString MainIconPath();

// Makes it the icon of every window of the application.
void InstallApplicationIcon();

}  // namespace cipherdesk
