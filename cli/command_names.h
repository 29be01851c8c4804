#pragma once
// Guessing which command a mistyped name meant.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cipherdesk::cli {

// The edit distance of two names, a swap of neighbours counting as one edit.
[[nodiscard]] std::size_t EditDistance(std::string_view a, std::string_view b);

// The known name nearest to `typed`, if one is near enough to be a slip of
// the fingers (at most two edits, and fewer than half of the name).
[[nodiscard]] std::optional<std::string> NearestName(std::string_view typed, const std::vector<std::string>& known);

}  // namespace cipherdesk::cli
