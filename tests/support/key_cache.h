#pragma once
// Ready-made RSA-3072 key pairs for tests, so that a suite does not pay for a
// key generation (about half a second each) in every test. The PEM files are
// made once per build tree with `openssl genpkey` and reused by every test
// process; parallel ctest runs share them safely.

#include <filesystem>
#include <string>

namespace cipherdesk::testing {

enum class KeyKind { Signature, Exchange };

// A cached unencrypted PKCS #8 PEM private key. Each (kind, variant) is a
// different key; the same arguments always give the same key.
[[nodiscard]] std::filesystem::path CachedPairPem(KeyKind kind, unsigned variant = 0);

// Puts a cached pair into keyStore/container/ as signature.pem or
// exchange.pem (file 0600, missing folders 0700), as the provider would have
// stored it. Returns the file's path.
std::filesystem::path PlantPair(const std::filesystem::path& keyStore, const std::string& container, KeyKind kind,
                                unsigned variant = 0);

// The same with PEM text of the caller's.
std::filesystem::path PlantPem(const std::filesystem::path& keyStore, const std::string& container, KeyKind kind,
                               const std::string& pem);

}  // namespace cipherdesk::testing
