#include "cli/support/key_notes.h"

#include <unistd.h>

#include <optional>
#include <string>

#include "cli/support/catalog.h"
#include "cli/support/console.h"
#include "cli/support/language.h"
#include "crypto/cipher_procedures.h"
#include "platform/kernel/unsynced_notes.h"
#include "platform/keys/key_backup.h"
#include "platform/keys/key_store.h"
#include "platform/keys/store_location.h"

namespace cipherdesk::cli {

bool KeyWorkPossible() {
  if (!cryptoapi::CryptographyAvailable()) {
    PrintMessage(CatalogId::kNoCryptography);
    return false;
  }
  if (!cryptoapi::DefaultContainerName()) {
    PrintMessage(CatalogId::kNoLoginName, {std::to_string(::geteuid())});
    return false;
  }
  return true;
}

void WarnOfUnsynced() noexcept {
  try {
    for (const kernel::Unsynced& made : kernel::TakeUnsynced()) {
      const bool folder = made.kind == kernel::Unsynced::Kind::kFolder;
      PrintMessage(folder ? CatalogId::kNewFolderNotSynced : CatalogId::kFolderNotSynced,
                   {made.path, SystemReason(made.error)});
    }
  } catch (...) {
    // Only warnings: the command's outcome stands as it is.
  }
}

KeyNotes::KeyNotes(bool alwaysHint, bool quiet)
    : alwaysHint_(alwaysHint), quiet_(quiet), readyBefore_(KeyContainerReady()) {
  cryptoapi::ClearKeyRefusal();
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
  // Keys this run made are told with their folder even when quiet; the
  // folder of keys that were there is told only when asked for.
  if (readyBefore_ && (quiet_ || !alwaysHint_)) return;
  if (!KeyContainerReady()) return;
  const std::optional<cryptoapi::ContainerLocation> location = cryptoapi::DefaultContainerLocation();
  if (!location) return;
  PrintMessage(CatalogId::kKeyContainerBackup, {cryptoapi::ContainerFolderPath(*location)});
}

}  // namespace cipherdesk::cli
