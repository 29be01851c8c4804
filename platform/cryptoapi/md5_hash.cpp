#include "platform/cryptoapi/md5_hash.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include "platform/keys/openssl_backend.h"

namespace cipherdesk::cryptoapi {

void Md5Hash::ContextDeleter::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

std::optional<Md5Hash> Md5Hash::Create() {
  const OpenSslBackend* backend = Backend();
  if (backend == nullptr) return std::nullopt;
  std::unique_ptr<evp_md_ctx_st, ContextDeleter> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex2(context.get(), backend->md5, nullptr) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  return Md5Hash(std::move(context));
}

bool Md5Hash::Update(std::span<const std::uint8_t> data) {
  if (data.empty()) return true;
  if (EVP_DigestUpdate(context_.get(), data.data(), data.size()) != 1) {
    ERR_clear_error();
    return false;
  }
  return true;
}

bool Md5Hash::Finish(Digest& digest) {
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1 || length != kDigestBytes) {
    ERR_clear_error();
    return false;
  }
  return true;
}

}  // namespace cipherdesk::cryptoapi
