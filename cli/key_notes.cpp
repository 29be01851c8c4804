#include "cli/key_notes.h"

#include <unistd.h>

#include <optional>
#include <string>

#include "cli/catalog.h"
#include "cli/console.h"
#include "cli/language.h"
#include "crypto/cipher_procedures.h"
#include "platform/cryptoapi/key_backup.h"
#include "platform/cryptoapi/key_store.h"
#include "platform/cryptoapi/new_file_writer.h"
#include "platform/cryptoapi/store_location.h"

namespace cipherdesk::cli {

bool KeyWorkPossible() {
  if (!cryptoapi::CryptographyAvailable()) {
    Tell(Say::kNoCryptography);
    return false;
  }
  if (!cryptoapi::DefaultContainerName()) {
    Tell(Say::kNoLoginName, {std::to_string(::geteuid())});
    return false;
  }
  return true;
}

void WarnOfUnsyncedFolder(const std::string& folder) {
  const std::optional<cryptoapi::UnsyncedFolder> unsynced = cryptoapi::TakeUnsyncedFolder();
  if (!unsynced) return;
  const std::string file =
      unsynced->file.find('/') == std::string::npos ? folder + "/" + unsynced->file : unsynced->file;
  Tell(Say::kFolderNotSynced, {file, SystemReason(unsynced->error)});
}

KeyNotes::KeyNotes(bool alwaysHint, bool quiet)
    : alwaysHint_(alwaysHint), quiet_(quiet), readyBefore_(KeyContainerReady()) {
  cryptoapi::ClearKeyRefusal();
  (void)cryptoapi::TakeUnsyncedFolder();
}

void KeyNotes::Print() const noexcept {
  try {
    PrintLines();
  } catch (...) {
    // Only notes: the command's outcome stands as it is.
  }
}

void KeyNotes::PrintLines() const {
  if (const std::optional<cryptoapi::KeyRefusal> refusal = cryptoapi::LastKeyRefusal()) {
    PrintError(KeyRefusalText(*refusal, RunLanguage()));
  }
  if (const std::optional<cryptoapi::ContainerLocation> location = cryptoapi::DefaultContainerLocation()) {
    WarnOfUnsyncedFolder(cryptoapi::ContainerFolderPath(*location));
  }
  // Keys this run made are told with their folder even when quiet; the
  // folder of keys that were there is told only when asked for.
  if (readyBefore_ && (quiet_ || !alwaysHint_)) return;
  if (!KeyContainerReady()) return;
  const std::optional<cryptoapi::ContainerLocation> location = cryptoapi::DefaultContainerLocation();
  if (!location) return;
  Tell(Say::kKeyContainerBackup, {cryptoapi::ContainerFolderPath(*location)});
}

}  // namespace cipherdesk::cli
