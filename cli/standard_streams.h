#pragma once
// "-" as a file command's source or destination: standard input or standard
// output. The file streams open "-" as those once the file layer is told to;
// this is the one place where the command line tells it.

namespace cipherdesk::cli {

// Switches the file layer's "-" on for this process. False if the file layer
// cannot do it: the caller then refuses "-" rather than make or read a file
// of that name.
[[nodiscard]] bool UseStandardStreamsForDash();

}  // namespace cipherdesk::cli
