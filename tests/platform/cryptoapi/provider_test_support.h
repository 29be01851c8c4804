#pragma once
// Shared pieces of the provider's tests: hex, shell calls to
// the openssl tool, SIMPLEBLOBs built independently of the provider's export,
// and a fixture with a key container holding ready-made pairs.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cryptoapi/cryptoapi.h"
#include "platform/keys/rsa_key.h"
#include "tests/support/key_cache.h"
#include "tests/support/key_container.h"
#include "tests/support/temp_home.h"
#include "tests/support/vectors.h"

namespace cipherdesk::cryptoapi::test {

using Bytes = std::vector<std::uint8_t>;

[[nodiscard]] Bytes FromHex(std::string_view hex);
[[nodiscard]] std::string ToHex(std::span<const std::uint8_t> bytes);
[[nodiscard]] Bytes ToBytes(std::string_view text);

// Runs a shell command; true if it exited with 0.
[[nodiscard]] bool Shell(const std::string& command);

// RC4 by the openssl tool: the first `count` keystream bytes of `key`.
[[nodiscard]] Bytes OpensslRc4Keystream(std::span<const std::uint8_t> key, std::size_t count,
                                        const std::filesystem::path& workFolder);

// The next `count` keystream bytes of a key handle (CryptEncrypt of zeros).
[[nodiscard]] Bytes Keystream(HCRYPTKEY key, std::size_t count);

// A SIMPLEBLOB laid out byte by byte here: header, then `bigEndianCiphertext`
// reversed.
[[nodiscard]] Bytes SimpleBlobAround(std::span<const std::uint8_t> bigEndianCiphertext);

// `key` wrapped (PKCS #1 v1.5) under the public half of `pair`.
[[nodiscard]] Bytes WrapKey(const RsaKeyPair& pair, std::span<const std::uint8_t> key);

[[nodiscard]] RsaKeyPair CachedPair(testing::KeyKind kind, unsigned variant = 0);

// A fresh home with the container kContainer holding the cached pairs
// (variant 0) of both kinds.
class ProviderTest : public ::testing::Test {
 protected:
  static constexpr const char* kContainer = "alice";

  void SetUp() override;

  // A context on `container`, failing the test if there is none.
  [[nodiscard]] HCRYPTPROV Acquire(const char* container = kContainer);
  [[nodiscard]] HCRYPTKEY UserKey(HCRYPTPROV provider, DWORD whichPair);
  [[nodiscard]] HCRYPTKEY Import(HCRYPTPROV provider, std::span<const std::uint8_t> blob, DWORD flags = 0);
  [[nodiscard]] HCRYPTKEY NewSessionKey(HCRYPTPROV provider, DWORD flags = CRYPT_EXPORTABLE);
  [[nodiscard]] Bytes Export(HCRYPTKEY key, HCRYPTKEY wrappingKey);

  [[nodiscard]] std::filesystem::path ContainerFolder(const std::string& container = kContainer) const {
    return home_.KeyStore() / container;
  }

  testing::TempHome home_;
};

// The last error after a call that must fail; `0xFFFFFFFF` if it succeeded.
template <class Call>
[[nodiscard]] DWORD FailureOf(Call&& call) {
  SetLastError(0);
  return call() ? 0xFFFFFFFFu : GetLastError();
}

}  // namespace cipherdesk::cryptoapi::test
