// The manual page's examples run as written: each of them, in the order
// given, in a home of the test's own, on a terminal where it asks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/cli/pty_run.h"
#include "tests/support/vectors.h"

namespace cipherdesk::testing {
namespace {

namespace fs = std::filesystem;

// The man(7) escapes the examples use, undone.
std::string Unescaped(std::string line) {
  const std::pair<std::string, std::string> escapes[] = {{"\\-", "-"}, {"\\(aq", "'"}, {"\\e", "\\"}};
  for (const auto& [escape, plain] : escapes) {
    for (std::size_t at = line.find(escape); at != std::string::npos; at = line.find(escape, at + plain.size())) {
      line.replace(at, escape.size(), plain);
    }
  }
  return line;
}

// The command lines of the EXAMPLES section, "$ " left off.
std::vector<std::string> ManualExamples() {
  std::ifstream page(CIPHERDESK_SOURCE_DIR "/man/cipherdesk-cli.1");
  std::vector<std::string> examples;
  bool inSection = false;
  bool inExample = false;
  for (std::string line; std::getline(page, line);) {
    if (line.starts_with(".SH")) inSection = line == ".SH EXAMPLES";
    if (!inSection) continue;
    if (line == ".EX") inExample = true;
    if (line == ".EE") inExample = false;
    if (inExample && line.starts_with("$ ")) examples.push_back(Unescaped(line.substr(2)));
  }
  return examples;
}

TEST_F(CliTest, EveryManualExampleRunsAsWritten) {
  const std::vector<std::string> examples = ManualExamples();
  ASSERT_GE(examples.size(), 10U) << "the EXAMPLES section was not found";
  // What the examples name, in the folder they run in.
  WriteFile(PathOf("report.odt"), std::string(5000, 'r'));
  WriteFile(PathOf("notes.txt"), "notes\n");
  fs::create_directories(PathOf("photos"));
  WriteFile(PathOf("photos/one.jpg"), std::string(3000, 'p'));
  // And what came from the platform: its exchange key, key-header data
  // wrapped for it, and password data with its password.
  const fs::path platform = VectorsDir() / "legacy-platform";
  fs::copy_file(platform / "exchange.privblob", PathOf("exchange.privblob"));
  fs::copy_file(platform / "kh_default.bin", PathOf("report.EnCrypt"));
  fs::copy_file(platform / "pw_default.bin", PathOf("old.bin"));
  WriteFile(PathOf(".old-pass"), "secret\n");
  // And someone else's public key, as they would have exported it.
  const TempHome bob;
  cipherdesk::testing::PlantKeyContainer(bob.KeyStore(), LoginName(), 1);
  ASSERT_EQ(RunCli(bob.Root(), {"key", "export", "--public", "--out", PathOf("bob.pub")}).exitCode, 0);

  std::vector<std::string> environment = ChildEnvironment(home_.Root(), kEnglishLocale);
  for (std::string& variable : environment) {
    if (variable.starts_with("PATH="))
      variable = "PATH=" + fs::path(CIPHERDESK_CLI_PATH).parent_path().string() + ":" + variable.substr(5);
  }
  // Whatever the examples ask on the terminal.
  const std::pair<std::string, std::string> answers[] = {
      {"Password: ", "horse battery\n"},
      {"Confirm password: ", "horse battery\n"},
      {"Passphrase for the key backup: ", "staple of the backup\n"},
      {"The same passphrase again: ", "staple of the backup\n"},
  };
  for (const std::string& example : examples) {
    SCOPED_TRACE(example);
    std::size_t answered = 0;
    const TerminalRun run =
        RunOnPty({"/bin/bash", "-c", example}, environment, home_.Root().string(), [&](const std::string& screen) {
          for (const auto& [prompt, answer] : answers) {
            if (screen.size() >= answered + prompt.size() && screen.ends_with(prompt)) {
              answered = screen.size();
              return answer;
            }
          }
          return std::string();
        });
    EXPECT_EQ(run.exitCode, 0) << run.screen;
  }
  EXPECT_EQ(ReadFile(PathOf("report-restored.odt")), std::string(5000, 'r'));
  EXPECT_EQ(ReadFile(PathOf("notes-restored.txt")), "notes\n");
  EXPECT_EQ(ReadFile(PathOf("photos/one.jpg")), std::string(3000, 'p'));
  // The platform's files are now ours: they decrypt without its key.
  const std::string plain = ReadFile(platform / "plain.bin");
  for (const char* moved : {"report.EnCrypt", "old.bin"}) {
    const CliResult decrypted = Run({"decrypt", "-f", PathOf(moved), PathOf("check")});
    EXPECT_EQ(decrypted.exitCode, 0) << moved << ": " << decrypted.err;
    EXPECT_EQ(ReadFile(PathOf("check")), plain) << moved;
  }
}

}  // namespace
}  // namespace cipherdesk::testing
