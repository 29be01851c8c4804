#pragma once
// `cipherdesk-cli inspect FILE...`: which form each file's first bytes show,
// which key of the user's container opens it, and whether it needs --compat
// where that can be told. It reads, and changes nothing: no key container is
// made by it.

#include <string>
#include <vector>

namespace cipherdesk::cli {

// 0 when every file could be read, 1 otherwise.
[[nodiscard]] int RunInspect(const std::vector<std::string>& files);

}  // namespace cipherdesk::cli
