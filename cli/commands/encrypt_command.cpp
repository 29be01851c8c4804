// `cipherdesk-cli encrypt SRC DST`: a file, in the key-header form or under a
// password.

#include "cli/command.h"
#include "cli/commands/commands.h"
#include "cli/support/catalog.h"
#include "cli/support/file_procedure.h"
#include "cli/support/output_policy.h"
#include "cli/support/run_guard.h"
#include "cli/support/shared_options.h"

namespace cipherdesk::cli {
namespace {

// Takes SRC and DST and hands them to the file procedure in its encrypt direction, under a
// password, for a recipient's public key or, with neither, in the plain key-header form. The
// parsed values gather in the members, where Contradiction() checks what the option declarations
// cannot express and Run() forwards them.
class EncryptCommand final : public Command {
 public:
  std::string_view Name() const override { return "encrypt"; }

  CommandHelp Help() const override {
    return {CatalogId::kHelpEncryptSummary,
            {},
            {{"cipherdesk-cli encrypt report.pdf report.pdf.enc", CatalogId::kHelpCommentOnlyYours},
             {"cipherdesk-cli encrypt -p notes.txt notes.enc", CatalogId::kHelpCommentAsksPassword},
             {"tar c photos | cipherdesk-cli encrypt - photos.tar.enc", {}},
             {"cipherdesk-cli encrypt -r bob.pub report.pdf report.pdf.enc", CatalogId::kHelpCommentForBob}},
            {CatalogId::kHelpSharedKeystreamNote, CatalogId::kHelpRecipientNote, CatalogId::kHelpPipeNote}};
  }

  void DeclareOptions(OptionList& options) override {
    options.Positional("SRC", CatalogId::kHelpEncryptSource, source_);
    options.Positional("DST", CatalogId::kHelpEncryptDestination, destination_);
    DeclareCompat(options, options_.compat);
    // The first flag is true in encrypt and decrypt and false in the two text commands; the second
    // is true in encrypt and encrypt-text and false in their decrypting counterparts.
    DeclarePasswordOptions(options, options_.password, true, true);
    // A file is wrapped for a public key or encrypted under a password, not both, so -r excludes
    // each of the three password sources. A new password option would have to be added to this
    // list.
    options.Value("-r,--recipient", "FILE", CatalogId::kHelpRecipient, options_.recipient)
        .Excluding("--password")
        .Excluding("--password-file")
        .Excluding("--password-stdin");
    options.Flag("-f,--force", CatalogId::kHelpEncryptForce, options_.force);
    DeclareQuiet(options, options_.quiet);
  }

  // Whether SRC is `-` depends on a value, not on which options are present, so it is tested here:
  // `encrypt --password-stdin - out.enc` would need standard input twice.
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

// Goes straight to the procedure without Contradiction(), so a direct caller has to keep the
// password and the source off the same standard input.
int RunFileEncrypt(const std::string& source, const std::string& destination, const CommandOptions& options) {
  return Guarded([&] { return RunFileProcedure(FileDirection::kEncrypt, source, destination, options); }, options);
}

}  // namespace cipherdesk::cli
