#pragma once
// The `openssl` command as an independent reference: what our provider
// produces must match what the stock tool computes from the same inputs, so
// a fault in our RC4, MD5, key derivation or key wrapping cannot hide behind
// a round trip through the same faulty code.

#include <filesystem>
#include <string>

namespace cipherdesk::testing::openssl {

// Bytes as lower-case hex (the form `openssl enc -K` takes) and back.
[[nodiscard]] std::string LowerHex(const std::string& bytes);
[[nodiscard]] std::string UpperHex(const std::string& bytes);
[[nodiscard]] std::string FromHex(const std::string& hex);

// `openssl dgst -md5` of `data`, as lower-case hex.
[[nodiscard]] std::string Md5Hex(const std::string& data);

// `openssl enc -rc4 -K keyHex -nosalt` over all of `data` at once: one
// keystream from the first byte to the last.
[[nodiscard]] std::string Rc4(const std::string& keyHex, const std::string& data);

// `openssl pkeyutl -decrypt` with PKCS #1 v1.5 padding under the PEM private
// key; the ciphertext is big-endian, as PKCS #1 writes it.
[[nodiscard]] std::string RsaPkcs1Decrypt(const std::filesystem::path& privateKeyPem, const std::string& ciphertext);

// `openssl pkeyutl -encrypt` with PKCS #1 v1.5 padding under the public half
// of the PEM key; big-endian.
[[nodiscard]] std::string RsaPkcs1Encrypt(const std::filesystem::path& keyPem, const std::string& message);

// Key-header data built with the openssl command alone: `sessionKey` (16
// bytes) wrapped under the exchange key into a SIMPLEBLOB, then the RC4
// ciphertext of `plain` under it.
[[nodiscard]] std::string MakeKeyHeaderData(const std::string& plain, const std::string& sessionKey,
                                            const std::filesystem::path& exchangePem);

// The session key carried in key-header data: the blob's wrapped key
// (after its 12 header bytes, little-endian) reversed and unwrapped.
[[nodiscard]] std::string UnwrapSessionKey(const std::string& keyHeaderData, const std::filesystem::path& exchangePem);

// Key-header data decrypted with nothing but the openssl command and the
// exchange key: unwrap the session key, then RC4 over what follows the header.
[[nodiscard]] std::string DecryptKeyHeaderData(const std::string& keyHeaderData,
                                               const std::filesystem::path& exchangePem);

}  // namespace cipherdesk::testing::openssl
