#pragma once
// The program's cryptographic procedures: key container setup, and the
// encryption and decryption of files and texts. They read and write nothing of
// the window; every outcome is told through the message box they are given, so
// the window, the command line and the tests can all run them, each
// rendering the messages in its own words.

#include <functional>
#include <memory>
#include <span>
#include <utility>

#include "crypto/messages.h"
#include "crypto/procedure_choices.h"
#include "crypto/procedure_messages.h"
#include "platform/toolkit/stream.h"

namespace cipherdesk {

struct ProcedureState;

class CipherProcedures {
 public:
  // `choices`: what the file and text variants run with; the window's
  // procedures take the defaults.
  explicit CipherProcedures(ProcedureMessages& messages, ProcedureChoices choices = {})
      : messages_(messages), choices_(std::move(choices)) {}

  // Makes sure the user's default key container exists and holds a signature
  // pair and a key-exchange pair; says what it creates or what fails.
  void InitUser();

  // A null password selects the key-header form, anything else (the empty
  // text too) the password mode. Files that cannot be opened or created raise
  // EFOpenError or EFCreateError; every other failure is shown in the message
  // box and gives false.
  bool FileEncrypt(const char* sourcePath, const char* destinationPath, const char* password);
  bool FileDecrypt(const char* sourcePath, const char* destinationPath, const char* password);

  // Encrypts the text up to its first NUL and stores the hex text, NUL
  // terminated, in `output`; the output is untouched unless the result is true.
  bool StringEncrypt(const char* text, std::span<char> output, const char* password);

  // Converts the hex text (HexToBytes may raise EConvertError), decrypts it and
  // stores the plaintext up to its first zero byte, NUL terminated, in `output`.
  bool StringDecrypt(const char* hexText, std::span<char> output, const char* password);

  // The procedures over streams their caller made, with the command line's
  // choices. `complete` is called once every chunk is through and hands the
  // result over (the caller commits its destination there); when it gives
  // false the run fails with no message of the procedure's, its caller
  // having said why or deciding what comes next.
  bool EncryptStreams(std::unique_ptr<TStream> source, std::unique_ptr<TStream> destination, const char* password,
                      const ProcedureChoices& choices, const std::function<bool()>& complete);
  bool DecryptStreams(std::unique_ptr<TStream> source, std::unique_ptr<TStream> destination, const char* password,
                      const ProcedureChoices& choices, const std::function<bool()>& complete);

 protected:
  void Show(const messages::Message& message) { messages_.Show(message); }

 private:
  // Steps from the key container setup to the completion message, shared by
  // the file and the string variants. `complete` hands the result over (and
  // shows its own message when it cannot); the caller then cleans up.
  void RunEncryption(ProcedureState& state, const char* password, const ProcedureChoices& choices,
                     const std::function<bool()>& complete);
  void RunDecryption(ProcedureState& state, const char* password, const ProcedureChoices& choices,
                     const std::function<bool()>& complete);

  ProcedureMessages& messages_;
  const ProcedureChoices choices_;
};

// True when the user's default key container holds both key pairs.
[[nodiscard]] bool KeyContainerReady();

}  // namespace cipherdesk
