/*
 * Finds the default key container's location for a command; on nullopt for want of a data folder,
 * the user has already been told.
 */
#include "cli/support/default_container.h"

#include "cli/support/console.h"
#include "cli/support/key_notes.h"

namespace cipherdesk::cli {

std::optional<cryptoapi::ContainerLocation> DefaultContainerOrSay() {
  // Comes first, so a refusal here never also prints kNoDataFolder.
  if (!KeyWorkPossible()) return std::nullopt;
  std::optional<cryptoapi::ContainerLocation> location = cryptoapi::DefaultContainerLocation();
  if (!location) PrintMessage(CatalogId::kNoDataFolder);
  return location;
}

}  // namespace cipherdesk::cli
