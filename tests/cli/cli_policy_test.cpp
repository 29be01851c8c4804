// The command line's policies, decided before anything runs: where output
// may go, which passwords are taken, what a mistyped command meant, and how
// the progress line reads.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>

#include "cli/command_names.h"
#include "cli/support/console.h"
#include "cli/support/output_policy.h"
#include "cli/support/password_source.h"
#include "cli/support/progress_line.h"
#include "tests/support/temp_home.h"

namespace cipherdesk::testing {
namespace {

using cli::CatalogId;
using cli::OutputContent;
using ::testing::HasSubstr;

// Each table row goes through OutputRefusal and names the refusal expected, with nullopt for
// permission. Force lifts the refusal for an existing file and for binary plaintext on a terminal,
// but not the one for ciphertext on a terminal.
TEST(OutputPolicyTest, RefusalsFollowDestinationContentAndForce) {
  struct Case {
    const char* name;
    cli::OutputFacts facts;
    std::optional<CatalogId> refusal;
  };
  // Leaves toStandardOutput unset, so the file rows depend on its default in OutputFacts. The
  // content is fixed, which leaves existence and force as the only things that vary.
  const auto file = [](bool exists, bool force) {
    cli::OutputFacts facts;
    facts.destinationExists = exists;
    facts.force = force;
    facts.content = OutputContent::kCiphertext;
    return facts;
  };
  const auto out = [](bool terminal, OutputContent content, bool force) {
    cli::OutputFacts facts;
    facts.toStandardOutput = true;
    facts.standardOutputIsTerminal = terminal;
    facts.content = content;
    facts.force = force;
    return facts;
  };
  const Case cases[] = {
      {"NewFile", file(false, false), std::nullopt},
      {"ExistingFile", file(true, false), CatalogId::kDestinationExists},
      {"ExistingFileForced", file(true, true), std::nullopt},
      {"CiphertextToPipe", out(false, OutputContent::kCiphertext, false), std::nullopt},
      {"CiphertextToTerminal", out(true, OutputContent::kCiphertext, false), CatalogId::kCiphertextToTerminal},
      {"CiphertextToTerminalForced", out(true, OutputContent::kCiphertext, true), CatalogId::kCiphertextToTerminal},
      {"BinaryToPipe", out(false, OutputContent::kBinaryPlaintext, false), std::nullopt},
      {"BinaryToTerminal", out(true, OutputContent::kBinaryPlaintext, false), CatalogId::kBinaryToTerminal},
      {"BinaryToTerminalForced", out(true, OutputContent::kBinaryPlaintext, true), std::nullopt},
      {"TextToTerminal", out(true, OutputContent::kText, false), std::nullopt},
  };
  // All rows share one test, so the row's name is streamed to tell which one failed.
  for (const Case& c : cases) EXPECT_EQ(cli::OutputRefusal(c.facts), c.refusal) << c.name;
}

TEST(OutputPolicyTest, BinaryMeansControlCharactersOtherThanLineLayout) {
  EXPECT_FALSE(cli::LooksBinary(""));
  EXPECT_FALSE(cli::LooksBinary("plain text\twith tabs\r\nand lines\n"));
  // 0xb1 and 0xbd lie above 0x7f and do not form valid UTF-8 here, yet they must not count as
  // control characters, or text in older encodings would be taken for binary.
  EXPECT_FALSE(cli::LooksBinary("\xb1\x4b\xbd\x58"));  // code page 950 text
  EXPECT_TRUE(cli::LooksBinary("escape \x1b[2J"));
  EXPECT_TRUE(cli::LooksBinary("bell \x07"));
  EXPECT_TRUE(cli::LooksBinary("delete \x7f"));
}

// A name is suggested only when it is close enough. "ecnrypt" is one swap from "encrypt" but two
// edits from "decrypt", so the nearer one wins; "key" is three edits from "help" and gets no
// suggestion.
TEST(CommandNamesTest, NearestNameForSlipsOfTheFingersOnly) {
  const std::vector<std::string> known = {"init", "encrypt", "decrypt", "encrypt-text", "decrypt-text", "help"};
  struct Case {
    const char* typed;
    std::optional<std::string> nearest;
  };
  const Case cases[] = {
      {"encyrpt", "encrypt"},       {"encrpt", "encrypt"}, {"decrypt-txt", "decrypt-text"},
      {"ecnrypt", "encrypt"},       {"inti", "init"},      {"hlep", "help"},
      {"frobnicate", std::nullopt}, {"x", std::nullopt},   {"key", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(cli::NearestName(c.typed, known), c.nearest) << c.typed;
  // Swapping the neighbours y and r costs one edit. A distance with only insertions, deletions and
  // substitutions would give 2.
  EXPECT_EQ(cli::EditDistance("encyrpt", "encrypt"), 1U);
  EXPECT_EQ(cli::EditDistance("", "abc"), 3U);
}

// A terminal that answers from a script and remembers the prompts.
class ScriptedTerminal final : public cli::Terminal {
 public:
  explicit ScriptedTerminal(std::deque<std::optional<std::string>> answers) : answers_(std::move(answers)) {}

  // The prompt is recorded before the script is consulted, so a question that fails still shows up
  // in prompts.
  std::optional<cli::Secret> AskSecret(std::string_view prompt, cli::SecretKind /*kind*/, std::string& error) override {
    prompts.emplace_back(prompt);
    // A nullopt entry and a script that has run out both act as a missing terminal.
    if (answers_.empty() || !answers_.front()) {
      error = "no terminal to ask on: No such device or address";
      // Popping an empty deque is undefined behaviour, and this branch is also reached when no
      // answers remain.
      if (!answers_.empty()) answers_.pop_front();
      return std::nullopt;
    }
    cli::Secret secret(64);
    for (char c : *answers_.front()) {
      if (!secret.Append(c)) return std::nullopt;
    }
    // Popped only after the copy, because the loop above reads the characters in place from the
    // front entry.
    answers_.pop_front();
    return secret;
  }

  std::vector<std::string> prompts;

 private:
  // The front is the next answer; each entry serves one question.
  std::deque<std::optional<std::string>> answers_;
};

// Status 0 goes with a loaded password, 1 with two answers that differ, and 2 with a terminal that
// cannot be asked. In the NoTerminal row confirmation is wanted, yet one prompt is expected: a
// failed first question ends the exchange.
TEST(PasswordSourceTest, TerminalPromptsConfirmsAndRefuses) {
  struct Case {
    const char* name;
    bool confirm;
    std::deque<std::optional<std::string>> answers;
    int status;
    std::optional<std::string> password;
    std::vector<std::string> prompts;
    const char* said;
  };
  const std::vector<std::string> both = {"Password: ", "Confirm password: "};
  const std::vector<std::string> once = {"Password: "};
  const Case cases[] = {
      {"EncryptSame", true, {"hunter2", "hunter2"}, 0, "hunter2", both, ""},
      {"EncryptDiffer", true, {"hunter2", "hunter3"}, 1, std::nullopt, both, "the passwords differ"},
      {"DecryptOnce", false, {"hunter2"}, 0, "hunter2", once, ""},
      {"NoTerminal", true, {std::nullopt}, 2, std::nullopt, once, "-p/--password asks on the terminal"},
      {"NoTerminalForConfirm", true, {"x", std::nullopt}, 2, std::nullopt, both, "there is none"},
      {"Empty", true, {""}, 2, std::nullopt, once, "the password from the terminal is empty"},
      {"EmptyDecrypt", false, {""}, 2, std::nullopt, once, "is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new terminal for each row, so neither leftover answers nor recorded prompts carry over.
    ScriptedTerminal terminal(c.answers);
    cli::SecretSource choice;
    choice.ask = true;
    ::testing::internal::CaptureStderr();
    const cli::LoadedPassword loaded = cli::LoadPassword(choice, c.confirm, terminal);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded.status, c.status);
    EXPECT_EQ(loaded.secret.has_value(), c.password.has_value());
    // Presence was compared just above without stopping the test, so both sides are checked again
    // before either is dereferenced.
    if (loaded.secret && c.password) {
      EXPECT_STREQ(loaded.secret->c_str(), c.password->c_str());
    }
    EXPECT_EQ(terminal.prompts, c.prompts);
    EXPECT_THAT(said, HasSubstr(c.said));
  }
}

TEST(PasswordSourceTest, EmptyPasswordIsRefusedFromEverySource) {
  TempHome home;
  const std::string path = (home.Root() / "password").string();
  // A file holding only "\n" or "\r\n" counts as empty, so the line ending is not part of the
  // password.
  for (const char* content : {"", "\n", "\r\n"}) {
    WriteFile(path, content);
    cli::SecretSource choice;
    choice.file = path;
    ScriptedTerminal unused({});
    ::testing::internal::CaptureStderr();
    const cli::LoadedPassword loaded = cli::LoadPassword(choice, true, unused);
    // Fetching the text also ends the capture, which must happen before the next round starts
    // another: GoogleTest allows one stderr capture at a time.
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("is empty; an empty password is refused"));
    EXPECT_EQ(loaded.status, 2);
    EXPECT_FALSE(loaded.secret);
  }
  // With no source chosen, the load succeeds with status 0, no secret and no prompt. A caller must
  // therefore look at the secret as well as the status.
  cli::SecretSource none;
  ScriptedTerminal unused({});
  const cli::LoadedPassword without = cli::LoadPassword(none, true, unused);
  EXPECT_EQ(without.status, 0);
  EXPECT_FALSE(without.secret);
  EXPECT_TRUE(unused.prompts.empty());
}

TEST(ProgressLineTest, ReadsAsPercentBytesRateAndTimeLeft) {
  // 104857600 bytes, so a hundredth of it is exactly 1 MiB.
  const std::int64_t size = std::int64_t{100} << 20;
  // With no time elapsed there is no rate to compute, so both the rate and the time left are
  // omitted.
  EXPECT_EQ(cli::FormatProgress(0, size, 0.0, cli::Language::kEnglish), "   0%  0.0 MiB of 100.0 MiB");
  // 25 MiB in one second leaves 75 MiB at 25 MiB/s, hence 0:03.
  EXPECT_EQ(cli::FormatProgress(size / 4, size, 1.0, cli::Language::kEnglish),
            "  25%  25.0 MiB of 100.0 MiB  25.0 MiB/s  0:03 left");
  // 99 MiB remain at 1 MiB/s; 99 seconds are shown as 1:39.
  EXPECT_EQ(cli::FormatProgress(size / 100, size, 1.0, cli::Language::kEnglish),
            "   1%  1.0 MiB of 100.0 MiB  1.0 MiB/s  1:39 left");
  EXPECT_EQ(cli::FormatProgress(size, size, 2.0, cli::Language::kEnglish),
            " 100%  100.0 MiB of 100.0 MiB  50.0 MiB/s  0:00 left");
  // Same figures as the English quarter-way case: the language changes the wording and the place
  // of the time left, not the numbers or units.
  EXPECT_EQ(cli::FormatProgress(size / 4, size, 1.0, cli::Language::kTraditionalChinese),
            "  25%  25.0 MiB／100.0 MiB  25.0 MiB/s  剩餘 0:03");
}

}  // namespace
}  // namespace cipherdesk::testing
