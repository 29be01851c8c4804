/*
 * Sets up OpenSSL contexts for PKCS #1 v1.5 and encrypts with them. EncryptPkcs1Under takes its
 * context from TransportContext, which can prepare decryption too, so the library and the padding
 * are chosen in one place.
 */
#include "platform/keys/rsa_transport.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rsa.h>

#include "platform/keys/openssl_backend.h"

namespace cipherdesk::cryptoapi {

OpenSslPtr<EVP_PKEY_CTX> TransportContext(EVP_PKEY* key, bool encrypt) {
  const OpenSslBackend* backend = Backend();
  if (backend == nullptr) return nullptr;
  OpenSslPtr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new_from_pkey(backend->library, key, nullptr));
  if (!context) return nullptr;
  const int init = encrypt ? EVP_PKEY_encrypt_init(context.get()) : EVP_PKEY_decrypt_init(context.get());
  if (init != 1 || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1) return nullptr;
  if (!encrypt) {
    // Newer OpenSSL releases answer a bad padding with a made-up message
    // ("implicit rejection"); we want the failure. Older ones ignore this.
    unsigned int implicitRejection = 0;
    // The parameter holds the address of `implicitRejection`, so that variable must stay in scope
    // until the set call.
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_uint("implicit-rejection", &implicitRejection),
                                 OSSL_PARAM_construct_end()};
    (void)EVP_PKEY_CTX_set_params(context.get(), params);
  }
  return context;
}

std::optional<std::vector<std::uint8_t>> EncryptPkcs1Under(EVP_PKEY* key, std::span<const std::uint8_t> message) {
  OpenSslPtr<EVP_PKEY_CTX> context = TransportContext(key, true);
  std::size_t length = 0;
  // A null output only asks for the buffer size. The second call takes `length` as the capacity
  // and sets it to the bytes written, which must equal the modulus's length, 256 for a 2048-bit
  // key.
  if (!context || EVP_PKEY_encrypt(context.get(), nullptr, &length, message.data(), message.size()) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  std::vector<std::uint8_t> ciphertext(length);
  if (EVP_PKEY_encrypt(context.get(), ciphertext.data(), &length, message.data(), message.size()) != 1 ||
      length != static_cast<std::size_t>(EVP_PKEY_get_size(key))) {
    ERR_clear_error();
    return std::nullopt;
  }
  return ciphertext;
}

}  // namespace cipherdesk::cryptoapi
