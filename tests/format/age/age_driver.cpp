// A small program over the age layer, file to file, for the interop tests to
// run beside the real age (never shipped):
//
//   age_driver keygen OUT                       a new identity file, as age-keygen writes one
//   age_driver recipient IDENTITY_FILE          its recipients, one a line
//   age_driver encrypt [-a] [-r AGE1...]... [-R FILE]... [-p PASSFILE [-w N]] SRC DST
//   age_driver decrypt [-i FILE]... [-p PASSFILE] SRC DST
//
// A passphrase is the first line of PASSFILE. Exit 0 on success; 1 with the
// failure's class and detail ids on standard error.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "format/age/file_helpers.h"
#include "format/age/key_files.h"
#include "format/age/scrypt.h"
#include "platform/kernel/fd_io.h"
#include "platform/kernel/unique_fd.h"

namespace age = cipherdesk::age;

namespace {

int Fail(const age::Failure& failure) {
  std::cerr << "age_driver: failed: class " << static_cast<int>(failure.failureClass) << " detail "
            << static_cast<int>(failure.detail) << " figure " << failure.figure << "\n";
  return 1;
}

int Usage() {
  std::cerr << "age_driver: usage: keygen OUT | recipient FILE | encrypt [-a] [-r R]... [-R FILE]... [-p PASSFILE "
               "[-w N]] SRC DST | decrypt [-i FILE]... [-p PASSFILE] SRC DST\n";
  return 2;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string FirstLine(const std::string& path) {
  const std::string text = ReadAll(path);
  return text.substr(0, text.find('\n'));
}

int Keygen(const std::string& out) {
  age::Result<age::X25519Identity> identity = age::X25519Identity::Generate();
  if (!identity.Ok()) return Fail(identity.Error());
  const std::string text = age::FormatIdentityFile(identity.Value(), std::time(nullptr));
  const cipherdesk::kernel::UniqueFd file(::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!file.Valid() || cipherdesk::kernel::WriteAll(file.Get(), text.data(), text.size()) != text.size()) {
    std::perror("age_driver: keygen");
    return 1;
  }
  return 0;
}

int PrintRecipients(const std::string& path) {
  age::Result<std::vector<age::X25519Identity>> identities = age::ParseIdentityFile(ReadAll(path));
  if (!identities.Ok()) return Fail(identities.Error());
  for (const age::X25519Identity& identity : identities.Value()) std::cout << identity.Recipient().Encode() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  if (command == "keygen") return Keygen(argv[2]);
  if (command == "recipient") return PrintRecipients(argv[2]);
  if (command != "encrypt" && command != "decrypt") return Usage();

  bool armor = false;
  int workFactor = age::kDefaultWorkFactor;
  std::string passphrase;
  std::vector<age::X25519Recipient> recipients;
  std::vector<age::X25519Identity> identities;
  std::vector<std::string> paths;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "-a") {
      armor = true;
    } else if (arg == "-r" && hasValue) {
      age::Result<age::X25519Recipient> recipient = age::X25519Recipient::Parse(argv[++i]);
      if (!recipient.Ok()) return Fail(recipient.Error());
      recipients.push_back(recipient.Value());
    } else if (arg == "-R" && hasValue) {
      age::Result<std::vector<age::X25519Recipient>> file = age::ParseRecipientsFile(ReadAll(argv[++i]));
      if (!file.Ok()) return Fail(file.Error());
      recipients.insert(recipients.end(), file.Value().begin(), file.Value().end());
    } else if (arg == "-i" && hasValue) {
      age::Result<std::vector<age::X25519Identity>> file = age::ParseIdentityFile(ReadAll(argv[++i]));
      if (!file.Ok()) return Fail(file.Error());
      identities.insert(identities.end(), file.Value().begin(), file.Value().end());
    } else if (arg == "-p" && hasValue) {
      passphrase = FirstLine(argv[++i]);
    } else if (arg == "-w" && hasValue) {
      workFactor = std::stoi(argv[++i]);
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 2) return Usage();

  if (command == "encrypt") {
    std::vector<const age::Recipient*> list;
    for (const auto& recipient : recipients) list.push_back(&recipient);
    std::unique_ptr<age::ScryptRecipient> scrypt;
    if (!passphrase.empty()) {
      scrypt = std::make_unique<age::ScryptRecipient>(passphrase, workFactor);
      list.push_back(scrypt.get());
    }
    if (std::optional<age::Failure> failure = age::EncryptFile(paths[0], paths[1], list, {.armor = armor}))
      return Fail(*failure);
    return 0;
  }
  std::vector<const age::Identity*> list;
  for (const auto& identity : identities) list.push_back(&identity);
  std::unique_ptr<age::ScryptIdentity> scrypt;
  if (!passphrase.empty()) {
    scrypt = std::make_unique<age::ScryptIdentity>(passphrase);
    list.push_back(scrypt.get());
  }
  if (std::optional<age::Failure> failure = age::DecryptFile(paths[0], paths[1], list)) return Fail(*failure);
  return 0;
}
