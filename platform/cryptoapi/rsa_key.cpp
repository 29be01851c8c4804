#include "platform/cryptoapi/rsa_key.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <climits>
#include <iterator>

#include "platform/cryptoapi/openssl_backend.h"
#include "platform/cryptoapi/openssl_ptr.h"

namespace cipherdesk::cryptoapi {
namespace {

std::shared_ptr<evp_pkey_st> Share(EVP_PKEY* key) { return {key, EVP_PKEY_free}; }

// Refuses every password request, so an encrypted PEM fails instead of
// prompting on a terminal.
int NoPassword(char*, int, int, void*) { return -1; }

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
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_uint("implicit-rejection", &implicitRejection),
                                 OSSL_PARAM_construct_end()};
    (void)EVP_PKEY_CTX_set_params(context.get(), params);
  }
  return context;
}

}  // namespace

std::optional<RsaKeyPair> RsaKeyPair::Generate(unsigned bits) {
  const OpenSslBackend* backend = Backend();
  if (backend == nullptr) return std::nullopt;
  OpenSslPtr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new_from_name(backend->library, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  // OpenSSL's default public exponent is 65537.
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), static_cast<int>(bits)) != 1 ||
      EVP_PKEY_generate(context.get(), &key) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  return RsaKeyPair(Share(key));
}

std::optional<RsaKeyPair> RsaKeyPair::FromPem(std::string_view pem) {
  const OpenSslBackend* backend = Backend();
  if (backend == nullptr || pem.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  OpenSslPtr<BIO> input(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!input) return std::nullopt;
  EVP_PKEY* raw = PEM_read_bio_PrivateKey_ex(input.get(), nullptr, NoPassword, nullptr, backend->library, nullptr);
  ERR_clear_error();
  if (raw == nullptr) return std::nullopt;
  std::shared_ptr<evp_pkey_st> key = Share(raw);
  const int bits = EVP_PKEY_get_bits(raw);
  if (EVP_PKEY_get_base_id(raw) != EVP_PKEY_RSA || bits < static_cast<int>(kMinBits) ||
      bits > static_cast<int>(kMaxBits)) {
    return std::nullopt;
  }
  RsaKeyPair pair(std::move(key));
  if (!pair.WrapsAndUnwraps()) return std::nullopt;
  return pair;
}

bool RsaKeyPair::WrapsAndUnwraps() const {
  // A damaged modulus or exponent can still parse; one round trip through
  // both halves shows whether the pair does what we use it for.
  static constexpr std::uint8_t kProbe[16] = {'c', 'i', 'p', 'h', 'e', 'r', 'd', 'e', 's', 'k', 0, 1, 2, 3, 4, 5};
  const std::optional<std::vector<std::uint8_t>> wrapped = EncryptPkcs1(kProbe);
  if (!wrapped) return false;
  const std::optional<SecretBytes> unwrapped = DecryptPkcs1(*wrapped);
  return unwrapped && std::equal(unwrapped->begin(), unwrapped->end(), std::begin(kProbe), std::end(kProbe));
}

std::optional<SecretBytes> RsaKeyPair::ToPem() const {
  const OpenSslBackend* backend = Backend();
  if (backend == nullptr) return std::nullopt;
  // The secure-memory BIO wipes its buffer when freed.
  OpenSslPtr<BIO> output(BIO_new(BIO_s_secmem()));
  if (!output || PEM_write_bio_PrivateKey_ex(output.get(), key_.get(), nullptr, nullptr, 0, nullptr,
                                             nullptr, backend->library, nullptr) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  char* data = nullptr;
  const long length = BIO_get_mem_data(output.get(), &data);
  if (length <= 0 || data == nullptr) return std::nullopt;
  return SecretBytes(data, data + length);
}

std::size_t RsaKeyPair::ModulusBytes() const {
  return static_cast<std::size_t>(EVP_PKEY_get_size(key_.get()));
}

std::optional<std::vector<std::uint8_t>> RsaKeyPair::EncryptPkcs1(
    std::span<const std::uint8_t> message) const {
  OpenSslPtr<EVP_PKEY_CTX> context = TransportContext(key_.get(), true);
  std::size_t length = 0;
  if (!context || EVP_PKEY_encrypt(context.get(), nullptr, &length, message.data(), message.size()) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  std::vector<std::uint8_t> ciphertext(length);
  if (EVP_PKEY_encrypt(context.get(), ciphertext.data(), &length, message.data(), message.size()) != 1 ||
      length != ModulusBytes()) {
    ERR_clear_error();
    return std::nullopt;
  }
  return ciphertext;
}

std::optional<SecretBytes> RsaKeyPair::DecryptPkcs1(std::span<const std::uint8_t> ciphertext) const {
  OpenSslPtr<EVP_PKEY_CTX> context = TransportContext(key_.get(), false);
  std::size_t length = 0;
  if (!context ||
      EVP_PKEY_decrypt(context.get(), nullptr, &length, ciphertext.data(), ciphertext.size()) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  SecretBytes message(length);
  if (EVP_PKEY_decrypt(context.get(), message.data(), &length, ciphertext.data(), ciphertext.size()) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  message.resize(length);
  return message;
}

}  // namespace cipherdesk::cryptoapi
