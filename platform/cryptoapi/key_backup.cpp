#include "platform/cryptoapi/key_backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/cryptoapi/new_file_writer.h"
#include "platform/cryptoapi/store_location.h"
#include "platform/kernel/unique_fd.h"

namespace cipherdesk::cryptoapi {
namespace {

constexpr PairKind kKinds[2] = {PairKind::Signature, PairKind::Exchange};
constexpr std::string_view kBegin = "-----BEGIN ENCRYPTED PRIVATE KEY-----";
constexpr std::string_view kEnd = "-----END ENCRYPTED PRIVATE KEY-----";
// Two blocks of 16384-bit keys are about 25 KiB; anything far larger is not
// a backup of ours.
constexpr std::size_t kMaxBackupBytes = 256 * 1024;

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(value));
  return text;
}

PairFacts FactsOf(PairKind kind, const RsaKeyPair& pair) {
  return PairFacts{kind, "RSA", pair.Bits(), pair.Fingerprint()};
}

std::string Ordinal(PairKind kind) { return kind == PairKind::Signature ? "first" : "second"; }

// The whole file, or nullopt with `error` set.
std::optional<std::string> ReadBackupFile(const std::string& path, std::string& error) {
  const kernel::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  if (!file.Valid()) {
    error = "cannot open the key backup '" + path + "': " + std::strerror(errno);
    return std::nullopt;
  }
  std::string content;
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read the key backup '" + path + "': " + std::strerror(errno);
      return std::nullopt;
    }
    if (got == 0) return content;
    content.append(buffer, static_cast<std::size_t>(got));
    if (content.size() > kMaxBackupBytes) {
      error = "'" + path + "' is not a key backup: it is larger than 256 KiB";
      return std::nullopt;
    }
  }
}

// The encrypted blocks in order, each from its BEGIN line to its END line.
std::vector<std::string_view> EncryptedBlocks(std::string_view text) {
  std::vector<std::string_view> blocks;
  std::size_t from = 0;
  while ((from = text.find(kBegin, from)) != std::string_view::npos) {
    const std::size_t end = text.find(kEnd, from);
    if (end == std::string_view::npos) {
      blocks.push_back(text.substr(from));  // cut short; fails to decode
      break;
    }
    blocks.push_back(text.substr(from, end + kEnd.size() - from));
    from = end + kEnd.size();
  }
  return blocks;
}

}  // namespace

std::optional<ContainerLocation> DefaultContainerLocation() {
  std::optional<std::string> dataHome = ResolveDataHome();
  std::string name = DefaultContainerName();
  if (!dataHome || !IsSafeContainerName(name)) return std::nullopt;
  return ContainerLocation{std::move(*dataHome), std::move(name)};
}

const char* PairKindName(PairKind kind) { return kind == PairKind::Signature ? "signature" : "exchange"; }

std::string StoreProblem(DWORD error, const ContainerLocation& location, PairKind kind) {
  const std::string folder = ContainerFolderPath(location);
  const std::string file = folder + "/" + PairFileName(kind);
  switch (error) {
    case NTE_BAD_KEYSET:
      return "there is no key container at '" + folder + "'";
    case NTE_NO_KEY:
      return "the key container at '" + folder + "' holds no " + PairKindName(kind) + " pair ('" + file +
             "' is missing)";
    case NTE_PERM:
      return "the key store refuses '" + folder +
             "': it, a folder above it or its pair file is open to other users, not yours, or a symbolic link";
    case NTE_KEYSET_ENTRY_BAD:
      return "'" + file + "' is not a readable RSA private key; the file is damaged";
    case NTE_BAD_KEY: {
      if (const std::optional<KeyRefusal> refusal = LastKeyRefusal()) return Describe(*refusal);
      return "'" + file + "' holds a key that is not used";
    }
    default:
      return "cannot read the key container at '" + folder + "' (error " + Hex(error) + ")";
  }
}

std::optional<std::vector<PairFacts>> DescribePairs(const ContainerLocation& location, std::string& error) {
  std::vector<PairFacts> facts;
  for (PairKind kind : kKinds) {
    Outcome<RsaKeyPair> pair = LoadPair(location, kind);
    if (!pair.ok()) {
      error = StoreProblem(pair.error(), location, kind);
      return std::nullopt;
    }
    facts.push_back(FactsOf(kind, pair.value()));
  }
  return facts;
}

std::optional<std::vector<PairFacts>> ExportBackup(const ContainerLocation& location, std::string_view passphrase,
                                                   const std::string& path, std::string& error) {
  if (passphrase.empty()) {
    error = "an empty passphrase would leave the backup unprotected";
    return std::nullopt;
  }
  std::vector<PairFacts> facts;
  std::string blocks;
  for (PairKind kind : kKinds) {
    Outcome<RsaKeyPair> pair = LoadPair(location, kind);
    if (!pair.ok()) {
      error = StoreProblem(pair.error(), location, kind);
      return std::nullopt;
    }
    std::optional<std::string> pem = pair.value().ToEncryptedPem(passphrase);
    if (!pem) {
      error = std::string("cannot encrypt the ") + PairKindName(kind) + " pair for the backup";
      return std::nullopt;
    }
    blocks += *pem;
    facts.push_back(FactsOf(kind, pair.value()));
  }
  std::string text = "# cipherdesk key backup of the key container '" + location.name + "'\n";
  text += "# The signature pair, then the exchange pair: each an encrypted PKCS #8 private key\n";
  text += "# (PBES2: PBKDF2-HMAC-SHA256, " + std::to_string(RsaKeyPair::kPassphraseIterations) +
          " iterations; AES-256-CBC), readable by `openssl pkey`.\n";
  text += "# Restore with `cipherdesk-cli key import FILE`.\n";
  for (const PairFacts& pair : facts) {
    text += std::string("# ") + PairKindName(pair.kind) + " RSA " + std::to_string(pair.bits) + " " +
            pair.fingerprint + "\n";
  }
  text += blocks;

  const int written = WriteNewFile(
      path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (written == EEXIST) {
    error = "'" + path + "' already exists; a key backup never replaces a file";
    return std::nullopt;
  }
  if (written != 0) {
    error = "cannot write the key backup '" + path + "': " + std::strerror(written);
    return std::nullopt;
  }
  return facts;
}

ImportReport ImportBackup(const ContainerLocation& location, const std::string& path, std::string_view passphrase) {
  ImportReport report;
  std::optional<std::string> text = ReadBackupFile(path, report.error);
  if (!text) return report;
  const std::vector<std::string_view> blocks = EncryptedBlocks(*text);
  if (blocks.size() != 2) {
    report.error = "'" + path + "' is not a key backup: it holds " + std::to_string(blocks.size()) +
                   " encrypted private keys, not the two (signature and exchange) of a backup";
    return report;
  }
  std::optional<RsaKeyPair> pairs[2];
  for (int i = 0; i < 2; ++i) {
    UnusableKey unusable;
    pairs[i] = RsaKeyPair::FromEncryptedPem(blocks[i], passphrase, &unusable);
    if (!pairs[i]) {
      const std::string which = "the " + Ordinal(kKinds[i]) + " key (the " + PairKindName(kKinds[i]) + " pair)";
      report.error = unusable.algorithm.empty()
                         ? "cannot decrypt " + which + " of '" + path + "': wrong passphrase, or the file is damaged"
                         : which + " of '" + path + "' is " + unusable.Reason();
      return report;
    }
    report.backup.push_back(FactsOf(kKinds[i], *pairs[i]));
  }
  if (pairs[0]->SamePairAs(*pairs[1])) {
    report.error = "'" + path + "' holds the same key twice; a backup holds two different pairs";
    return report;
  }

  RestoreResult restored = RestorePairs(location, *pairs[0], *pairs[1]);
  if (restored.conflict) {
    report.outcome = ImportReport::Outcome::OtherPairs;
    for (int i = 0; i < 2; ++i) {
      if (restored.stored[i]) {
        report.storedPairs.push_back(restored.stored[i]->Fingerprint());
      } else if (restored.storedError[i] == NTE_NO_KEY) {
        report.storedPairs.push_back("none");
      } else {
        report.storedPairs.push_back(StoreProblem(restored.storedError[i], location, kKinds[i]));
      }
    }
    return report;
  }
  if (restored.error != 0) {
    report.error = StoreProblem(restored.error, location, PairKind::Signature);
    return report;
  }
  report.restored[0] = restored.restored[0];
  report.restored[1] = restored.restored[1];
  report.outcome = restored.restored[0] || restored.restored[1] ? ImportReport::Outcome::Restored
                                                                : ImportReport::Outcome::AlreadyHeld;
  return report;
}

}  // namespace cipherdesk::cryptoapi
