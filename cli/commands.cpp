#include "cli/commands.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "cli/console.h"
#include "cli/key_commands.h"
#include "crypto/cipher_procedures.h"
#include "platform/toolkit/errors.h"
#include "platform/kernel/codepage950.h"
#include "platform/kernel/file_name_code_page.h"

namespace cipherdesk::cli {
namespace {

// Room for the key header in front of the ciphertext: far more than the blob
// of any key-exchange key (a 16384-bit key gives 2060 bytes).
constexpr std::size_t kKeyHeaderRoom = 4 + 16384;

std::optional<Secret> ReadChosenPassword(const PasswordChoice& choice, std::string& error) {
  if (choice.file) return ReadPasswordFile(*choice.file, error);
  return ReadPasswordStdin(error);
}

// The password the user chose, if any: nullopt with `failed` set when it could
// not be read.
std::optional<Secret> LoadPassword(const PasswordChoice& choice, bool& failed) {
  failed = false;
  if (!choice.file && !choice.fromStdin) return std::nullopt;
  std::string error;
  std::optional<Secret> secret = ReadChosenPassword(choice, error);
  if (!secret) {
    PrintError(error);
    failed = true;
  }
  return secret;
}

// A terminal text (UTF-8) as the system's code page 950 bytes, or nothing
// after saying which character cannot be held.
std::optional<ByteString> ToSystemText(const std::string& utf8, const std::string& what) {
  if (utf8.find('\0') != std::string::npos) {
    PrintError(what + " holds a zero byte, which a text cannot contain");
    return std::nullopt;
  }
  std::string bad;
  std::optional<ByteString> converted = cp950::FromUtf8(utf8, &bad);
  if (!converted) {
    if (bad.empty()) {
      PrintError(what + " is not valid UTF-8");
    } else {
      PrintError(what + " holds the character '" + bad + "', which code page 950 cannot represent");
    }
  }
  return converted;
}

std::optional<std::string> ReadStandardInput() {
  std::string data;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      PrintError(std::string("cannot read standard input: ") + std::strerror(errno));
      return std::nullopt;
    }
    if (got == 0) return data;
    data.append(buffer, static_cast<std::size_t>(got));
  }
}

bool WriteStandardOutput(std::string_view data) {
  if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() || std::fflush(stdout) != 0) {
    PrintError(std::string("cannot write standard output: ") + std::strerror(errno));
    return false;
  }
  return true;
}

// Runs a procedure and turns what it raises into the printed error and a
// failure status.
template <typename Procedure>
int Guarded(Procedure&& procedure) {
  const KeyNotes notes;
  try {
    return procedure() ? kExitSuccess : kExitFailure;
  } catch (const EStreamError& e) {
    // Its text is ASCII around a path, which is in the file system's bytes.
    PrintError(e.Message());
  } catch (const Exception& e) {
    PrintRaisedError(e.Message());
  } catch (const std::bad_alloc&) {
    PrintRaisedError(EOutOfMemory().Message());
  } catch (const std::exception&) {
    // Not one of the toolkit's errors: nothing the user can act on beyond
    // knowing that the command did not complete.
    PrintError("the command stopped on an unexpected internal error");
  }
  return kExitFailure;
}

using FileProcedure = bool (CipherProcedures::*)(const char*, const char*, const char*);

int RunFileProcedure(FileProcedure procedure, const std::string& source, const std::string& destination,
                     const PasswordChoice& choice) {
  // Paths are the file system's own bytes, passed on unchanged; only texts
  // are code page 950.
  kernel::SetFileNameCodePage(kernel::FileNameCodePage::kUtf8);
  const std::optional<ByteString> sourcePath = source;
  const std::optional<ByteString> destinationPath = destination;
  bool failed = false;
  const std::optional<Secret> password = LoadPassword(choice, failed);
  if (failed) return kExitFailure;

  ConsoleMessageBox box;
  CipherProcedures procedures(box);
  return Guarded([&] {
    return (procedures.*procedure)(sourcePath->c_str(), destinationPath->c_str(),
                                   password ? password->c_str() : nullptr);
  });
}

}  // namespace

int RunInit() {
  const KeyNotes notes(true);
  ConsoleMessageBox box;
  CipherProcedures procedures(box);
  procedures.InitUser();
  return KeyContainerReady() ? kExitSuccess : kExitFailure;
}

int RunFileEncrypt(const std::string& source, const std::string& destination, const PasswordChoice& password) {
  return RunFileProcedure(&CipherProcedures::FileEncrypt, source, destination, password);
}

int RunFileDecrypt(const std::string& source, const std::string& destination, const PasswordChoice& password) {
  return RunFileProcedure(&CipherProcedures::FileDecrypt, source, destination, password);
}

int RunTextEncrypt(const PasswordChoice& choice) {
  bool failed = false;
  const std::optional<Secret> password = LoadPassword(choice, failed);
  if (failed) return kExitFailure;
  const std::optional<std::string> input = ReadStandardInput();
  if (!input) return kExitFailure;
  const std::optional<ByteString> text = ToSystemText(*input, "the text");
  if (!text) return kExitFailure;

  std::vector<char> output(2 * (text->size() + kKeyHeaderRoom) + 1);
  ConsoleMessageBox box;
  CipherProcedures procedures(box);
  const int status = Guarded([&] {
    return procedures.StringEncrypt(text->c_str(), output, password ? password->c_str() : nullptr);
  });
  if (status != kExitSuccess) return status;
  std::string line(output.data());
  line += '\n';
  return WriteStandardOutput(line) ? kExitSuccess : kExitFailure;
}

int RunTextDecrypt(const PasswordChoice& choice) {
  bool failed = false;
  const std::optional<Secret> password = LoadPassword(choice, failed);
  if (failed) return kExitFailure;
  std::optional<std::string> input = ReadStandardInput();
  if (!input) return kExitFailure;
  if (!input->empty() && input->back() == '\n') input->pop_back();
  const std::optional<ByteString> hexText = ToSystemText(*input, "the hex text");
  if (!hexText) return kExitFailure;

  std::vector<char> output(hexText->size() / 2 + 1);
  ConsoleMessageBox box;
  CipherProcedures procedures(box);
  const int status = Guarded([&] {
    return procedures.StringDecrypt(hexText->c_str(), output, password ? password->c_str() : nullptr);
  });
  if (status != kExitSuccess) return status;
  return WriteStandardOutput(cp950::ToUtf8(ByteString(output.data()))) ? kExitSuccess : kExitFailure;
}

}  // namespace cipherdesk::cli
