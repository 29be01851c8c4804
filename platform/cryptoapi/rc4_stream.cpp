#include "platform/cryptoapi/rc4_stream.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>

#include "platform/keys/openssl_backend.h"

namespace cipherdesk::cryptoapi {

void Rc4Stream::ContextDeleter::operator()(evp_cipher_ctx_st* context) const {
  EVP_CIPHER_CTX_free(context);  // wipes the cipher state
}

std::optional<Rc4Stream> Rc4Stream::Create(std::span<const std::uint8_t> key, bool restartable) {
  const OpenSslBackend* backend = Backend();
  if (backend == nullptr || key.size() < kMinKeyBytes || key.size() > kMaxKeyBytes) {
    return std::nullopt;
  }
  Context context(EVP_CIPHER_CTX_new());
  // RC4 takes keys of any length, but the length must be set before the key.
  if (!context || EVP_EncryptInit_ex2(context.get(), backend->rc4, nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_key_length(context.get(), static_cast<int>(key.size())) != 1 ||
      EVP_EncryptInit_ex2(context.get(), nullptr, key.data(), nullptr, nullptr) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  Context keyed;
  if (restartable) {
    keyed.reset(EVP_CIPHER_CTX_new());
    if (!keyed || EVP_CIPHER_CTX_copy(keyed.get(), context.get()) != 1) {
      ERR_clear_error();
      return std::nullopt;
    }
  }
  return Rc4Stream(std::move(context), std::move(keyed));
}

bool Rc4Stream::Apply(std::span<std::uint8_t> data) {
  // EVP counts in int; larger buffers go through in slices.
  constexpr std::size_t kSlice = INT_MAX / 2;
  while (!data.empty()) {
    const std::size_t n = std::min(data.size(), kSlice);
    int written = 0;
    if (EVP_EncryptUpdate(context_.get(), data.data(), &written, data.data(), static_cast<int>(n)) != 1 ||
        static_cast<std::size_t>(written) != n) {
      ERR_clear_error();
      return false;
    }
    data = data.subspan(n);
  }
  return true;
}

bool Rc4Stream::Restart() {
  if (!keyed_ || EVP_CIPHER_CTX_copy(context_.get(), keyed_.get()) != 1) {
    ERR_clear_error();
    return false;
  }
  return true;
}

}  // namespace cipherdesk::cryptoapi
