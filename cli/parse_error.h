#pragma once
// What the command line parser (CLI11) refused, read from its error: the
// kind of mistake and the names it concerns, for the catalog to say in the
// run's language.

#include <CLI/Error.hpp>

#include "cli/catalog.h"

namespace cipherdesk::cli {

[[nodiscard]] UsageError ReadParseError(const CLI::ParseError& error);

}  // namespace cipherdesk::cli
