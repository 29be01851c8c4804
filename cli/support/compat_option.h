#pragma once
// --compat: the run's procedures use their keys as the platform's own
// provider does (run_choices.h), so that password data reads and writes
// exactly as the platform's: `windows` as its default provider (16 MD5
// bytes), `windows-base` as its Base provider (5 MD5 bytes and 11 zero
// bytes), both with the keystream restarted at every chunk. Key-header data
// needs no --compat: the key that opens it decides.

#include <optional>
#include <string>

namespace cipherdesk::cli {

struct CompatChoice {
  std::optional<std::string> value;  // as typed; nullopt without --compat

  [[nodiscard]] bool Given() const { return value.has_value(); }
};

// Checks the choice before anything runs: 0, or kExitUsage after saying
// what is wrong (an unknown value; --compat on an encryption without a
// password). Warns, unless `quiet`, when encrypting with it.
[[nodiscard]] int CheckCompat(const CompatChoice& compat, bool encrypting, bool passwordGiven, bool quiet);

}  // namespace cipherdesk::cli
