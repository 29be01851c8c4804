#pragma once
// `key import` of one private key from elsewhere (foreign_key_file.h): it
// becomes a decrypt-only key of the user's container (key_store.h).

#include <string>

#include "platform/keys/foreign_key_file.h"
#include "platform/keys/key_backup.h"

namespace cipherdesk::cryptoapi {

struct ForeignKeyReport {
  enum class Outcome {
    kAdded,        // stored as a decrypt-only key
    kAlreadyHeld,  // the container holds it already (`heldAsPair`: as one of its own pairs)
    kFailed,       // `problem` says why; the store is as it was
  };
  Outcome outcome = Outcome::kFailed;
  KeyFileForm form = KeyFileForm::kUnrecognised;
  KeyFacts key;
  bool heldAsPair = false;
  BackupProblem problem;
};

// Reads the key in `content` (the file `path`, already read), asking
// `passphrase` only if the file is protected, and stores it.
[[nodiscard]] ForeignKeyReport ImportForeignKey(const ContainerLocation& location, const std::string& path,
                                                const SecretBytes& content, const PassphraseSource& passphrase);

}  // namespace cipherdesk::cryptoapi
