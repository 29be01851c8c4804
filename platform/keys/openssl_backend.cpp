#include "platform/keys/openssl_backend.h"

#include <openssl/err.h>
#include <openssl/provider.h>

namespace cipherdesk::cryptoapi {
namespace {

// Built once and never torn down: keys still alive at exit may use it, and
// OpenSSL's own exit handler must not run before their destructors do.
const OpenSslBackend* LoadBackend() {
  OSSL_LIB_CTX* library = OSSL_LIB_CTX_new();
  if (library == nullptr) return nullptr;
  if (OSSL_PROVIDER_load(library, "legacy") == nullptr || OSSL_PROVIDER_load(library, "default") == nullptr) {
    ERR_clear_error();
    OSSL_LIB_CTX_free(library);
    return nullptr;
  }
  EVP_CIPHER* rc4 = EVP_CIPHER_fetch(library, "RC4", nullptr);
  EVP_MD* md5 = EVP_MD_fetch(library, "MD5", nullptr);
  EVP_MD* sha256 = EVP_MD_fetch(library, "SHA256", nullptr);
  if (rc4 == nullptr || md5 == nullptr || sha256 == nullptr) {
    ERR_clear_error();
    EVP_CIPHER_free(rc4);
    EVP_MD_free(md5);
    EVP_MD_free(sha256);
    OSSL_LIB_CTX_free(library);
    return nullptr;
  }
  return new OpenSslBackend{library, rc4, md5, sha256};
}

}  // namespace

const OpenSslBackend* Backend() {
  static const OpenSslBackend* const backend = LoadBackend();
  return backend;
}

int RefusePassphrase(char* /*buffer*/, int /*size*/, int /*writing*/, void* /*data*/) { return -1; }

}  // namespace cipherdesk::cryptoapi
