#pragma once
// What the command line prints of names and text fragments it did not
// write itself: a file name, a typed option, a bad character of a hex text.
// A terminal acts on control characters (ESC sequences set its title or
// clear it, CR and line feeds break the one-prefix-per-line rule of logs),
// so every one of them is shown as an escape, on terminals, in logs and in
// pipes alike: \e \a \b \t \n \v \f \r for those that have one, \xHH for the
// others, for DEL and the C1 controls, and for bytes that are not UTF-8.

#include <string>
#include <string_view>

namespace cipherdesk::cli {

[[nodiscard]] std::string Escaped(std::string_view text);

}  // namespace cipherdesk::cli
