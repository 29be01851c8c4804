#pragma once
// The repository's reference data, tests/vectors (its README.md gives each
// file's source), and the one reader of its tab-separated tables.

#include <filesystem>
#include <string>
#include <vector>

namespace cipherdesk::testing {

// The folder tests/vectors. Throws, naming the folder, when it is missing.
[[nodiscard]] std::filesystem::path VectorsDir();

// The tab-separated fields of each line of a .tsv table that is neither
// empty nor a comment ('#'), in the file's order; an empty last field is
// kept. Throws, naming the file, when it cannot be read.
[[nodiscard]] std::vector<std::vector<std::string>> ReadTsv(const std::filesystem::path& path);

}  // namespace cipherdesk::testing
