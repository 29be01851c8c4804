// cipherdesk-cli: the program's procedures on the command line.

#include <CLI/CLI.hpp>

#include <string>

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/key_subcommands.h"

namespace {

using cipherdesk::cli::PasswordChoice;

void AddPasswordFile(CLI::App& command, PasswordChoice& choice, CLI::Option** option = nullptr) {
  CLI::Option* added = command.add_option_function<std::string>(
      "--password-file", [&choice](const std::string& path) { choice.file = path; },
      "Use the first line of FILE as the password (no password: a random key, wrapped for your key "
      "container, travels with the data)");
  added->type_name("FILE");
  if (option != nullptr) *option = added;
}

void AddPasswordChoice(CLI::App& command, PasswordChoice& choice) {
  CLI::Option* file = nullptr;
  AddPasswordFile(command, choice, &file);
  command.add_flag("--password-stdin", choice.fromStdin, "Read the password from the first line of standard input")
      ->excludes(file);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Encrypts and decrypts files and texts with RC4 under a key wrapped for your key container."};
  app.name("cipherdesk-cli");
  app.set_version_flag("--version", "cipherdesk-cli " CIPHERDESK_VERSION);
  app.require_subcommand(1);

  CLI::App* init = app.add_subcommand("init", "Create your key container and its two key pairs where missing");

  std::string source;
  std::string destination;
  PasswordChoice password;

  CLI::App* encrypt = app.add_subcommand("encrypt", "Encrypt the file SRC into DST");
  encrypt->add_option("SRC", source, "The file to encrypt")->required();
  encrypt->add_option("DST", destination, "The encrypted file to write (replaced if it exists)")->required();
  AddPasswordChoice(*encrypt, password);

  CLI::App* decrypt = app.add_subcommand("decrypt", "Decrypt the file SRC into DST");
  decrypt->add_option("SRC", source, "The encrypted file")->required();
  decrypt->add_option("DST", destination, "The file to write the plaintext to (replaced if it exists)")
      ->required();
  AddPasswordChoice(*decrypt, password);

  CLI::App* encryptText = app.add_subcommand(
      "encrypt-text", "Encrypt the text on standard input; print its hex text on standard output");
  AddPasswordFile(*encryptText, password);

  CLI::App* decryptText = app.add_subcommand(
      "decrypt-text", "Decrypt the hex text on standard input; print the text on standard output");
  AddPasswordFile(*decryptText, password);

  cipherdesk::cli::KeySubcommands key(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? cipherdesk::cli::kExitSuccess : cipherdesk::cli::kExitUsage;
  }

  if (key.Chosen()) return key.Run();
  if (*init) return cipherdesk::cli::RunInit();
  if (*encrypt) return cipherdesk::cli::RunFileEncrypt(source, destination, password);
  if (*decrypt) return cipherdesk::cli::RunFileDecrypt(source, destination, password);
  if (*encryptText) return cipherdesk::cli::RunTextEncrypt(password);
  return cipherdesk::cli::RunTextDecrypt(password);
}
