#include "cli/support/decryption_checks.h"

#include "cli/support/catalog.h"
#include "cli/support/console.h"
#include "format/key_header/sniffing.h"
#include "platform/cryptoapi/blob_unwrapping.h"
#include "platform/keys/key_backup.h"
#include "platform/keys/key_store.h"

namespace cipherdesk::cli {

bool SuitsPasswordChoice(const std::optional<std::vector<std::uint8_t>>& start, bool passwordGiven,
                         const std::string& sourceName, bool stdinOffered) {
  if (!start) return true;
  const bool keyHeader = key_header::LooksLikeKeyHeader(*start);
  if (passwordGiven && keyHeader) {
    PrintMessage(CatalogId::kKeyHeaderWithPassword, {sourceName});
    return false;
  }
  // Empty data is the procedure's to report, as it always has.
  if (!passwordGiven && !keyHeader && !start->empty()) {
    const CatalogId options =
        stdinOffered ? CatalogId::kPasswordOptionsWithStdin : CatalogId::kPasswordOptionsWithoutStdin;
    PrintMessage(CatalogId::kPasswordDataWithoutPassword, {sourceName, Shown(options)});
    return false;
  }
  return true;
}

bool KeyContainerToDecryptWith(const std::string& sourceName, const std::optional<std::vector<std::uint8_t>>& start) {
  const std::optional<cryptoapi::ContainerLocation> location = cryptoapi::DefaultContainerLocation();
  // Without a data folder or with a refused store the procedure says why.
  if (!location) return true;
  const DWORD container = cryptoapi::CheckContainer(*location);
  if (container == NTE_BAD_KEYSET) {
    PrintMessage(CatalogId::kNoKeyContainerToDecrypt, {sourceName, cryptoapi::ContainerFolderPath(*location)});
    return false;
  }
  if (container != 0 || !start) return true;
  // A container that lost its exchange pair: the data wrapped for it cannot
  // be opened until the pair is back, and nothing else made in its place
  // would open it.
  const std::uint32_t blobLength = key_header::KeyBlobLength(*start);
  if (blobLength == 0 || cryptoapi::HoldsKeyForBlob(*location, blobLength)) return true;
  const cryptoapi::Outcome<cryptoapi::RsaKeyPair> exchange =
      cryptoapi::LoadPair(*location, cryptoapi::PairKind::Exchange);
  if (exchange.ok() || exchange.error() != NTE_NO_KEY) return true;
  PrintMessage(CatalogId::kExchangePairMissing, {sourceName, cryptoapi::ContainerFolderPath(*location)});
  return false;
}

void HintAtMissingKey(const std::optional<std::vector<std::uint8_t>>& start, const std::string& sourceName) {
  if (!start) return;
  const std::uint32_t blobLength = key_header::KeyBlobLength(*start);
  if (blobLength == 0) return;
  const std::optional<cryptoapi::ContainerLocation> location = cryptoapi::DefaultContainerLocation();
  if (!location || cryptoapi::HoldsKeyForBlob(*location, blobLength)) return;
  PrintMessage(CatalogId::kWrappedForMissingKey, {sourceName, std::to_string(cryptoapi::WrappingKeyBits(blobLength))});
}

}  // namespace cipherdesk::cli
