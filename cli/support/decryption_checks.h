#pragma once
// The judgement of the data's form before decrypting, and the hint after a
// failure, each said in one line naming the source.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cipherdesk::cli {

// Decides, before decrypting, whether the data (its first bytes, when they
// could be read) suits the choice of password, so that the first words are
// the right ones: key-header data with a password, or password data without
// one, is refused in one line naming the source; true to go on.
// `stdinOffered`: the command takes --password-stdin.
[[nodiscard]] bool SuitsPasswordChoice(const std::optional<std::vector<std::uint8_t>>& start, bool passwordGiven,
                                       const std::string& sourceName, bool stdinOffered);

// Before decrypting key-header data: true when there is a key container to
// open it with, and a key in it for the data (`start`, its first bytes when
// they could be read) as far as its length tells. Otherwise says what is
// missing, and how to restore it, and false: a decryption makes no keys,
// and new ones would open nothing.
[[nodiscard]] bool KeyContainerToDecryptWith(const std::string& sourceName,
                                             const std::optional<std::vector<std::uint8_t>>& start);

// After a failed decryption of key-header data: when no key of the user's
// container is as long as the one the data was wrapped for, the data came
// from elsewhere (the platform, most often), and the way in is key import.
void HintAtMissingKey(const std::optional<std::vector<std::uint8_t>>& start, const std::string& sourceName);

}  // namespace cipherdesk::cli
