#include "format/age/primitives.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "format/age/scrypt_mix.h"

namespace cipherdesk::age::primitives {
namespace {

struct KdfDeleter {
  void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};
struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyContextDeleter {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using KdfContext = std::unique_ptr<EVP_KDF_CTX, KdfDeleter>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, PkeyContextDeleter>;

// The algorithms are fetched once a process; fetching is a lookup with a
// lock each time.
EVP_KDF* FetchedKdf(const char* name) { return EVP_KDF_fetch(nullptr, name, nullptr); }
EVP_KDF* Hkdf() {
  static EVP_KDF* const kdf = FetchedKdf(OSSL_KDF_NAME_HKDF);
  return kdf;
}
EVP_MAC* Hmac() {
  static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr);
  return mac;
}
EVP_CIPHER* ChaCha20Poly1305() {
  static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
  return cipher;
}

void* Bytes(std::span<const std::uint8_t> data) { return const_cast<std::uint8_t*>(data.data()); }

bool Derive(EVP_KDF* kdf, const OSSL_PARAM* params, std::span<std::uint8_t> out) {
  if (kdf == nullptr) return false;
  const KdfContext context(EVP_KDF_CTX_new(kdf));
  return context != nullptr && EVP_KDF_derive(context.get(), out.data(), out.size(), params) == 1;
}

}  // namespace

bool RandomBytes(std::span<std::uint8_t> out) noexcept {
  return out.size() <= INT_MAX && RAND_priv_bytes(out.data(), static_cast<int>(out.size())) == 1;
}

bool HkdfSha256(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt, std::string_view info,
                std::span<std::uint8_t> out) noexcept {
  char digest[] = "SHA256";
  std::vector<OSSL_PARAM> params;
  params.push_back(OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0));
  params.push_back(OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, Bytes(ikm), ikm.size()));
  if (!salt.empty()) params.push_back(OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, Bytes(salt), salt.size()));
  params.push_back(OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()), info.size()));
  params.push_back(OSSL_PARAM_construct_end());
  return Derive(Hkdf(), params.data(), out);
}

bool HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
                std::span<std::uint8_t, 32> out) noexcept {
  if (Hmac() == nullptr) return false;
  EVP_MAC_CTX* context = EVP_MAC_CTX_new(Hmac());
  if (context == nullptr) return false;
  char digest[] = "SHA256";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                               OSSL_PARAM_construct_end()};
  std::size_t written = 0;
  const bool done = EVP_MAC_init(context, key.data(), key.size(), params) == 1 &&
                    EVP_MAC_update(context, data.data(), data.size()) == 1 &&
                    EVP_MAC_final(context, out.data(), &written, out.size()) == 1 && written == out.size();
  EVP_MAC_CTX_free(context);
  return done;
}

bool Scrypt(std::string_view passphrase, std::span<const std::uint8_t> salt, int logN,
            std::span<std::uint8_t> out) noexcept {
  if (logN < 1 || logN > 62) return false;
  return ScryptGeneral(passphrase, salt, std::uint64_t{1} << logN, 8, 1, out);
}

bool ScryptGeneral(std::string_view passphrase, std::span<const std::uint8_t> salt, std::uint64_t n, std::uint32_t r,
                   std::uint32_t p, std::span<std::uint8_t> out) noexcept {
  if (n < 2 || (n & (n - 1)) != 0 || r == 0 || p == 0 || r > (1u << 20) || p > (1u << 20) || out.size() > INT_MAX ||
      passphrase.size() > INT_MAX || salt.size() > INT_MAX)
    return false;
  const std::size_t blockSize = 128 * std::size_t{r};
  if (n > SIZE_MAX / blockSize / 2) return false;
  // B, then the table of N blocks, both wiped. The table is mapped on its
  // own and asked for huge pages: its random reads would otherwise miss the
  // TLB nearly every time, and its first writes fault a page at a time.
  std::unique_ptr<std::uint8_t[]> blocks(new (std::nothrow) std::uint8_t[blockSize * p]);
  const std::size_t tableSize = n * blockSize;
  void* table = ::mmap(nullptr, tableSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (table == MAP_FAILED) return false;
  const std::unique_ptr<void, std::function<void(void*)>> unmapped(table,
                                                                   [tableSize](void* t) { ::munmap(t, tableSize); });
  (void)::madvise(table, tableSize, MADV_HUGEPAGE);
  if (!blocks) return false;
  const int passSize = static_cast<int>(passphrase.size());
  bool done = PKCS5_PBKDF2_HMAC(passphrase.data(), passSize, salt.data(), static_cast<int>(salt.size()), 1,
                                EVP_sha256(), static_cast<int>(blockSize * p), blocks.get()) == 1;
  for (std::uint32_t i = 0; done && i < p; ++i) ScryptMix(blocks.get() + i * blockSize, r, n, table);
  done = done && PKCS5_PBKDF2_HMAC(passphrase.data(), passSize, blocks.get(), static_cast<int>(blockSize * p), 1,
                                   EVP_sha256(), static_cast<int>(out.size()), out.data()) == 1;
  OPENSSL_cleanse(blocks.get(), blockSize * p);
  return done;
}

bool X25519Public(std::span<const std::uint8_t, 32> secret, std::span<std::uint8_t, 32> out) noexcept {
  const Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, secret.data(), secret.size()));
  std::size_t size = out.size();
  return key != nullptr && EVP_PKEY_get_raw_public_key(key.get(), out.data(), &size) == 1 && size == out.size();
}

ExchangeResult X25519(std::span<const std::uint8_t, 32> secret, std::span<const std::uint8_t, 32> peer,
                      std::span<std::uint8_t, 32> out) noexcept {
  const Pkey own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, secret.data(), secret.size()));
  const Pkey other(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer.data(), peer.size()));
  if (own == nullptr || other == nullptr) return ExchangeResult::kFailed;
  const PkeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, own.get(), nullptr));
  if (context == nullptr || EVP_PKEY_derive_init(context.get()) != 1 ||
      EVP_PKEY_derive_set_peer_ex(context.get(), other.get(), 0) != 1)
    return ExchangeResult::kFailed;
  std::size_t size = out.size();
  // OpenSSL refuses to derive an all-zero secret: that, with the keys
  // already accepted, is the one way the derivation fails here.
  if (EVP_PKEY_derive(context.get(), out.data(), &size) != 1) return ExchangeResult::kZeroSecret;
  if (size != out.size()) return ExchangeResult::kFailed;
  std::uint8_t any = 0;
  for (const std::uint8_t b : out) any |= b;
  return any == 0 ? ExchangeResult::kZeroSecret : ExchangeResult::kDone;
}

bool EqualInConstantTime(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

Aead::Aead() noexcept : context_(EVP_CIPHER_CTX_new()) {}

Aead::~Aead() {
  EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(context_));
  OPENSSL_cleanse(key_.data(), key_.size());
}

void Aead::SetKey(std::span<const std::uint8_t, kKeySize> key) noexcept {
  std::copy(key.begin(), key.end(), key_.begin());
}

bool Aead::Seal(const Nonce& nonce, const std::uint8_t* in, std::size_t size, std::uint8_t* out) noexcept {
  auto* context = static_cast<EVP_CIPHER_CTX*>(context_);
  if (!Ready() || ChaCha20Poly1305() == nullptr || size > INT_MAX) return false;
  int written = 0;
  int finished = 0;
  return EVP_EncryptInit_ex2(context, ChaCha20Poly1305(), key_.data(), nonce.data(), nullptr) == 1 &&
         EVP_EncryptUpdate(context, out, &written, in, static_cast<int>(size)) == 1 &&
         EVP_EncryptFinal_ex(context, out + written, &finished) == 1 &&
         static_cast<std::size_t>(written + finished) == size &&
         EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_GET_TAG, kTagSize, out + size) == 1;
}

bool Aead::Open(const Nonce& nonce, const std::uint8_t* in, std::size_t size, std::uint8_t* out) noexcept {
  auto* context = static_cast<EVP_CIPHER_CTX*>(context_);
  if (!Ready() || ChaCha20Poly1305() == nullptr || size < kTagSize || size - kTagSize > INT_MAX) return false;
  const std::size_t body = size - kTagSize;
  int written = 0;
  int finished = 0;
  return EVP_DecryptInit_ex2(context, ChaCha20Poly1305(), key_.data(), nonce.data(), nullptr) == 1 &&
         EVP_DecryptUpdate(context, out, &written, in, static_cast<int>(body)) == 1 &&
         EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_SET_TAG, kTagSize, const_cast<std::uint8_t*>(in + body)) == 1 &&
         EVP_DecryptFinal_ex(context, out + written, &finished) == 1 &&
         static_cast<std::size_t>(written + finished) == body;
}

}  // namespace cipherdesk::age::primitives
