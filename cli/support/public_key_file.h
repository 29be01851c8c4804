#pragma once
// A public key file someone handed over: what `key export --public` writes
// (PEM, after comment lines), any PEM public key, or the platform's
// PUBLICKEYBLOB. Read for `encrypt -r` and `key show FILE`.

#include <optional>
#include <string>

#include "platform/keys/rsa_public_key.h"

namespace cipherdesk::cli {

// The key in `path`, or nothing after saying why (named by `path`).
// `platformBlob`, when given, learns whether it came as the platform's
// PUBLICKEYBLOB: data for such a key is written the platform's way.
[[nodiscard]] std::optional<cryptoapi::RsaPublicKey> ReadPublicKeyFile(const std::string& path,
                                                                       bool* platformBlob = nullptr);

// The same for a recipient of `encrypt -r`: a key that cannot wrap a
// session key safely (RsaPublicKey::FlawForWrapping) is refused, saying why.
[[nodiscard]] std::optional<cryptoapi::RsaPublicKey> ReadRecipientKeyFile(const std::string& path,
                                                                          bool* platformBlob = nullptr);

// What `key export --public` writes: two comment lines (the container and
// the fingerprint), then the PEM block.
[[nodiscard]] std::string PublicKeyFileText(const cryptoapi::RsaPublicKey& key, const std::string& container);

}  // namespace cipherdesk::cli
