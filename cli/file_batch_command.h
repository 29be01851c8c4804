#pragma once
// The encrypt-files and decrypt-files commands on the parser: their paths,
// -r, -f and --dry-run here, and the options every file command shares
// (passwords, --compat, -q) added by `addSharedOptions`, so that they are
// the single-file commands' own.

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/file_batch.h"

namespace cipherdesk::cli {

struct BatchArguments {
  std::vector<std::string> paths;
  BatchChoice choice;
};

void AddFileBatchCommands(CLI::App& app, BatchArguments& arguments, CommandOptions& options,
                          std::function<int()>& action, const std::function<void(CLI::App&)>& addSharedOptions);

}  // namespace cipherdesk::cli
