#pragma once
// The fixture of the command line tests: a fresh home of the test's own for
// every run of the program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/support/key_container.h"
#include "tests/support/temp_home.h"

namespace cipherdesk::testing {

class CliTest : public ::testing::Test {
 protected:
  CliResult Run(const std::vector<std::string>& args, const std::string& input = "") const {
    return RunCli(home_.Root(), args, input, locale_);
  }

  // Both key pairs from the key cache, so that runs need not generate any.
  void PlantKeyContainer() const;

  [[nodiscard]] std::string PathOf(const std::string& name) const { return (home_.Root() / name).string(); }
  [[nodiscard]] std::filesystem::path ContainerFolder() const { return home_.KeyStore() / LoginName(); }
  // The line that tells where the keys are after a run that set them up.
  [[nodiscard]] std::string BackupHint() const {
    return "cipherdesk-cli: your key container is the folder '" + ContainerFolder().string() +
           "'; back it up with `cipherdesk-cli key export --out FILE`";
  }
  [[nodiscard]] bool StoreTouched() const { return std::filesystem::exists(home_.DataHome() / "cipherdesk"); }

  TempHome home_;
  std::string locale_ = kEnglishLocale;  // a test sets kChineseLocale for the system's own texts
};

}  // namespace cipherdesk::testing
