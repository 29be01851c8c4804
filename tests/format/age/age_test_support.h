#pragma once
// What the age tests share: bytes from text, a writer and a reader run over
// whole buffers, and a fixed identity.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/age/reader.h"
#include "format/age/writer.h"
#include "format/age/x25519.h"

namespace cipherdesk::testing {

// The CCTV vectors' identity, so that a failure can be looked at with age.
inline constexpr const char* kTestIdentity =
    "AGE-SECRET-KEY-1EGTZVFFV20835NWYV6270LXYVK2VKNX2MMDKWYKLMGR48UAWX40Q2P2LM0";

[[nodiscard]] age::X25519Identity TestIdentity();

[[nodiscard]] inline std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A plaintext of `size` bytes that differs at every offset a chunk could
// be misplaced to.
[[nodiscard]] std::string Plaintext(std::size_t size);

struct Encrypted {
  std::optional<age::Failure> failure;
  std::string file;
};
[[nodiscard]] Encrypted EncryptAll(const std::string& plaintext, std::vector<const age::Recipient*> recipients,
                                   age::WriterOptions options = {}, std::size_t piece = 0);

struct Decrypted {
  std::optional<age::Failure> failure;
  std::string released;
};
// Feeds `file` in pieces of `piece` bytes (0: at once).
[[nodiscard]] Decrypted DecryptAll(const std::string& file, std::vector<const age::Identity*> identities,
                                   age::ReaderOptions options = {}, std::size_t piece = 0);

}  // namespace cipherdesk::testing
