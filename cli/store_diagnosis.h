#pragma once
// Why the key store was refused, told in words: the store refuses folders
// that are symbolic links, belong to someone else or are open to others
// (key_store.h), and the setup can only say that it failed.

#include <optional>
#include <string>

#include "cli/language.h"

namespace cipherdesk::cli {

// The first of dataHome/cipherdesk, .../keys and .../keys/CONTAINER that the
// store would refuse, and why; nullopt when none of them is at fault.
[[nodiscard]] std::optional<std::string> DiagnoseKeyStore(const std::string& dataHome, const std::string& container,
                                                          Language language);

}  // namespace cipherdesk::cli
