#pragma once
// Encrypted PKCS #8 blocks with key-derivation parameters of a test's
// choosing, made without running the derivation: a real block from
// `openssl pkcs8 -topk8` is encoded again by `openssl asn1parse -genconf`
// with its own salt, IV and ciphertext under another algorithm identifier.
// A block encoded with the parameters it was made with decrypts as before,
// which shows the encoding faithful.

#include <cstdint>
#include <filesystem>
#include <string>

namespace cipherdesk::testing {

// The genconf sections of an algorithm identifier; the first is named
// [algorithm], and "{salt}" and "{iv}" stand for the block's own (hex).
// PBES2 with PBKDF2-HMAC-SHA256 and AES-256-CBC.
[[nodiscard]] std::string Pbes2Pbkdf2(std::uint64_t iterations);
// PBES2 with scrypt and AES-256-CBC.
[[nodiscard]] std::string Pbes2Scrypt(std::uint64_t n, std::uint64_t r, std::uint64_t p);
// PKCS #12's pbeWithSHA1And3-KeyTripleDES-CBC (openssl pkcs8 -v1 PBE-SHA1-3DES).
[[nodiscard]] std::string Pkcs12TripleDes(std::uint64_t iterations);

// `block` (PEM) under `algorithm`, as PEM; `work` is a folder for the files
// the openssl command reads and writes.
[[nodiscard]] std::string Reencoded(const std::string& block, const std::string& algorithm,
                                    const std::filesystem::path& work);

}  // namespace cipherdesk::testing
