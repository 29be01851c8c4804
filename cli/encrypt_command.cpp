// `cipherdesk-cli encrypt SRC DST`: a file, in the key-header form or under a
// password.

#include "cli/command_steps.h"
#include "cli/file_procedure.h"
#include "cli/output_policy.h"
#include "cli/password_notes.h"

namespace cipherdesk::cli {
namespace {

class EncryptCommand final : public Command {
 public:
  std::string_view Name() const override { return "encrypt"; }

  CommandHelp Help() const override {
    return {"Encrypt the file SRC into DST",
            "",
            {{"cipherdesk-cli encrypt report.pdf report.pdf.enc", "only your key container decrypts it"},
             {"cipherdesk-cli encrypt -p notes.txt notes.enc", "asks for a password"},
             {"tar c photos | cipherdesk-cli encrypt - photos.tar.enc", ""}},
            {kPasswordFormNote, kPipeNote}};
  }

  void DeclareOptions(OptionList& options) override {
    options.Positional("SRC", "The file to encrypt ('-': standard input)", source_);
    options.Positional("DST", "The encrypted file to write ('-': standard output, never a terminal)", destination_);
    DeclareCompat(options, options_.compat);
    DeclarePasswordOptions(options, options_.password, true);
    options.Flag("-f,--force", "Replace DST if it exists", options_.force);
    DeclareQuiet(options, options_.quiet);
  }

  std::optional<UsageError> Contradiction() const override {
    if (options_.password.fromStdin && IsStandardStream(source_)) {
      return UsageError{UsageError::Kind::kStandardInputTwice, {"--password-stdin"}, {}, std::string(Name())};
    }
    return std::nullopt;
  }

  int Run() override { return RunFileEncrypt(source_, destination_, options_); }

 private:
  std::string source_;
  std::string destination_;
  CommandOptions options_;
};

}  // namespace

std::unique_ptr<Command> MakeEncryptCommand() { return std::make_unique<EncryptCommand>(); }

int RunFileEncrypt(const std::string& source, const std::string& destination, const CommandOptions& options) {
  return Guarded(
      [&] { return RunFileProcedure({&CipherProcedures::FileEncrypt, true}, source, destination, options); },
      options);
}

}  // namespace cipherdesk::cli
