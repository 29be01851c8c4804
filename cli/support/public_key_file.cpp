/*
 * Reads RSA public keys from files and produces the text of such a file. ReadPublicKeyFile opens
 * the path, reads a bounded amount and parses it as a platform blob or as PEM.
 * ReadRecipientKeyFile builds on it and adds the test for wrapping, with a message for each flaw.
 * Both print the reason before they return nothing, so a caller need not report it again.
 */
#include "cli/support/public_key_file.h"

#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "cli/support/catalog.h"
#include "cli/support/console.h"
#include "platform/cryptoapi/recipient_key.h"
#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/path_walk.h"
#include "platform/kernel/unique_fd.h"

namespace cipherdesk::cli {
namespace {

// Far more than a PEM public key of the largest size we take (about 3 KiB).
constexpr std::size_t kLongestKeyFile = 64 * 1024;

}  // namespace

std::optional<cryptoapi::RsaPublicKey> ReadPublicKeyFile(const std::string& path, bool* platformBlob) {
  const kernel::UniqueFd fd = kernel::OpenWalked(path, O_RDONLY | O_NOCTTY);
  if (!fd.Valid()) {
    PrintMessage(CatalogId::kCannotOpenPublicKey, {path, SystemReason(errno)});
    return std::nullopt;
  }
  // One byte over the limit tells a file that is too long from one that just fits: 65536 bytes are
  // still parsed, while a longer file yields 65537 and is refused below instead of being parsed
  // cut short.
  std::vector<std::uint8_t> content(kLongestKeyFile + 1);
  const ssize_t got = kernel::ReadFull(fd.Get(), content.data(), content.size());
  if (got < 0) {
    PrintMessage(CatalogId::kCannotReadPublicKey, {path, SystemReason(errno)});
    return std::nullopt;
  }
  content.resize(static_cast<std::size_t>(got));
  std::optional<cryptoapi::RsaPublicKey> key;
  // Set from the content before parsing, so it can be true although no key is returned. It is left
  // untouched when the file cannot be opened or read.
  if (platformBlob != nullptr) *platformBlob = cryptoapi::IsPublicKeyBlob(content);
  if (content.size() <= kLongestKeyFile) {
    key = cryptoapi::IsPublicKeyBlob(content)
              ? cryptoapi::RsaPublicKey::FromPublicKeyBlob(content)
              : cryptoapi::RsaPublicKey::FromPem({reinterpret_cast<const char*>(content.data()), content.size()});
  }
  // One message covers both a file over the limit and content that does not parse.
  if (!key) PrintMessage(CatalogId::kNotAPublicKey, {path});
  return key;
}

std::optional<cryptoapi::RsaPublicKey> ReadRecipientKeyFile(const std::string& path, bool* platformBlob) {
  std::optional<cryptoapi::RsaPublicKey> key = ReadPublicKeyFile(path, platformBlob);
  // ReadPublicKeyFile has already said why.
  if (!key) return std::nullopt;
  using cryptoapi::RsaPublicKey;
  using Flaw = cryptoapi::WrappingFlaw;
  const std::string bits = std::to_string(key->Bits());
  // Only kNone returns the key. Every other case prints its message and leaves the switch for the
  // nullopt at the end, so a new flaw without a case would be refused, but silently.
  switch (key->FlawForWrapping()) {
    case Flaw::kNone:
      return key;
    case Flaw::kTooShort:
      PrintMessage(CatalogId::kRecipientTooWeak, {path, bits, std::to_string(RsaPublicKey::kMinWrappingBits)});
      break;
    case Flaw::kTooLong:
      PrintMessage(CatalogId::kRecipientTooLong, {path, bits, std::to_string(RsaPublicKey::kMaxBits)});
      break;
    case Flaw::kBadModulus:
      PrintMessage(CatalogId::kRecipientBadModulus, {path});
      break;
    case Flaw::kEvenExponent:
      PrintMessage(CatalogId::kRecipientEvenExponent, {path});
      break;
    case Flaw::kSmallExponent:
      PrintMessage(CatalogId::kRecipientSmallExponent,
                   {path, key->ExponentText(), std::to_string(RsaPublicKey::kMinWrappingExponent)});
      break;
    case Flaw::kFailsPublicCheck:
      PrintMessage(CatalogId::kRecipientFailsCheck, {path});
      break;
  }
  return std::nullopt;
}

// The result starts with two lines marked "#": the container's name, then the fingerprint with the
// size, such as "(RSA 3072)". The PEM block has to start on a line of its own, hence the line feed
// just before it.
std::string PublicKeyFileText(const cryptoapi::RsaPublicKey& key, const std::string& container) {
  // Comment lines before the block: openssl and every PEM reader pass them
  // over, and a person sees whose key it is and how to check it.
  return "# cipherdesk exchange public key of the key container '" + container + "'\n# " + key.Fingerprint() +
         " (RSA " + std::to_string(key.Bits()) + ")\n" + key.ToPem();
}

}  // namespace cipherdesk::cli
