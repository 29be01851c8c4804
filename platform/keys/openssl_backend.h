#pragma once
// The OpenSSL library context every operation of the key store and the
// provider runs in. RC4 lives in OpenSSL's "legacy" provider, which is not
// loaded by default, so we keep a context of our own with "legacy" and
// "default" loaded and leave the process-wide default context as other code
// expects it.

#include <openssl/evp.h>
#include <openssl/types.h>

namespace cipherdesk::cryptoapi {

struct OpenSslBackend {
  OSSL_LIB_CTX* library = nullptr;
  const EVP_CIPHER* rc4 = nullptr;
  const EVP_MD* md5 = nullptr;
  const EVP_MD* sha256 = nullptr;
};

// Loads the providers and fetches the algorithms on first use (thread-safe).
// Returns null if any of that failed, e.g. the legacy module is missing.
[[nodiscard]] const OpenSslBackend* Backend();

// The passphrase callback of every PEM reading of this layer: it refuses, so
// that OpenSSL never asks on the terminal itself ("Enter PEM pass phrase:").
// A passphrase is asked for by the caller, once it has looked at what it
// would open.
int RefusePassphrase(char* buffer, int size, int writing, void* data);

}  // namespace cipherdesk::cryptoapi
