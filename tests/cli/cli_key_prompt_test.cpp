// The backup passphrase asked on the terminal: twice for an export, once for
// an import, and no file written when the answers differ or are empty.

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "cli/commands/commands.h"
#include "tests/cli/cli_fixture.h"

namespace cipherdesk::testing {
namespace {

namespace fs = std::filesystem;

class ScriptedTerminal final : public cli::Terminal {
 public:
  explicit ScriptedTerminal(std::deque<std::string> answers) : answers_(std::move(answers)) {}

  std::optional<cli::Secret> AskSecret(std::string_view prompt, cli::SecretKind /*kind*/, std::string& error) override {
    prompts.emplace_back(prompt);
    if (answers_.empty()) {
      error = "no terminal to ask on";
      return std::nullopt;
    }
    cli::Secret secret(256);
    for (char c : answers_.front()) EXPECT_TRUE(secret.Append(c));
    answers_.pop_front();
    return secret;
  }

  std::vector<std::string> prompts;

 private:
  std::deque<std::string> answers_;
};

class CliKeyPromptTest : public CliTest {
 protected:
  void SetUp() override { PlantKeyContainer(); }
  const std::string out_ = PathOf("backup");
};

TEST_F(CliKeyPromptTest, ExportAsksTwiceAndImportOnce) {
  ScriptedTerminal terminal({"tea for two", "tea for two"});
  EXPECT_EQ(cli::RunKeyExport(out_, {}, terminal), 0);
  EXPECT_EQ(terminal.prompts.size(), 2u);
  EXPECT_TRUE(fs::is_regular_file(out_));

  ScriptedTerminal importing({"tea for two"});
  EXPECT_EQ(cli::RunKeyImport(out_, {}, importing), 0);  // the same pairs: nothing to do
  EXPECT_EQ(importing.prompts.size(), 1u);
}

TEST_F(CliKeyPromptTest, DifferentEmptyOrMissingAnswersWriteNothing) {
  const std::deque<std::string> scripts[] = {{"tea for two", "tea for three"}, {"", ""}, {}};
  for (const auto& script : scripts) {
    ScriptedTerminal terminal(script);
    EXPECT_EQ(cli::RunKeyExport(out_, {}, terminal), 1);
    EXPECT_FALSE(fs::exists(out_));
  }
}

}  // namespace
}  // namespace cipherdesk::testing
