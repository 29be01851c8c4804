#include "platform/keys/rsa_key.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/param_build.h>
#include <openssl/params.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <iterator>
#include <mutex>

#include "platform/keys/derivation_cost_check.h"
#include "platform/keys/openssl_backend.h"
#include "platform/keys/openssl_errors.h"
#include "platform/keys/openssl_ptr.h"
#include "platform/keys/rsa_private_numbers.h"
#include "platform/keys/rsa_transport.h"

namespace cipherdesk::cryptoapi {

struct RsaKeyPair::Halves {
  std::shared_ptr<EVP_PKEY> publicKey;
  // Until the private key is made from them (then wiped).
  std::optional<RsaPrivateNumbers> numbers;
  std::once_flag privateMade;
  std::shared_ptr<EVP_PKEY> privateKey;
  std::once_flag derMade;
  std::vector<std::uint8_t> publicKeyDer;
};

namespace {

std::shared_ptr<evp_pkey_st> Share(EVP_PKEY* key) { return {key, EVP_PKEY_free}; }

struct ParamBuilderFree {
  void operator()(OSSL_PARAM_BLD* builder) const { OSSL_PARAM_BLD_free(builder); }
};
// The numbers were pushed as secure BIGNUMs, so they sit in the block that
// OSSL_PARAM_free wipes.
struct ParamsWiper {
  void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};

// An RSA key object made from its numbers by OpenSSL's key import: the
// public half alone, or the whole pair. No key decoder is involved.
std::shared_ptr<evp_pkey_st> KeyFromNumbers(const RsaPrivateNumbers& numbers, bool withPrivateHalf) {
  const OpenSslBackend* backend = Backend();
  if (backend == nullptr) return nullptr;
  const std::unique_ptr<OSSL_PARAM_BLD, ParamBuilderFree> builder(OSSL_PARAM_BLD_new());
  if (!builder) return nullptr;
  bool pushed = OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, numbers.n.get()) == 1 &&
                OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, numbers.e.get()) == 1;
  if (withPrivateHalf) {
    pushed = pushed && OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_D, numbers.d.get()) == 1 &&
             OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, numbers.p.get()) == 1 &&
             OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, numbers.q.get()) == 1 &&
             OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, numbers.dp.get()) == 1 &&
             OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, numbers.dq.get()) == 1 &&
             OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, numbers.qinv.get()) == 1;
  }
  const std::unique_ptr<OSSL_PARAM, ParamsWiper> params(pushed ? OSSL_PARAM_BLD_to_param(builder.get()) : nullptr);
  OpenSslPtr<EVP_PKEY_CTX> context(params ? EVP_PKEY_CTX_new_from_name(backend->library, "RSA", nullptr) : nullptr);
  EVP_PKEY* key = nullptr;
  if (!context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &key, withPrivateHalf ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) !=
          1) {
    ERR_clear_error();
    return nullptr;
  }
  return Share(key);
}

int GoOnUnlessStopped(EVP_PKEY_CTX* context) {
  const auto* stop = static_cast<const std::atomic<bool>*>(EVP_PKEY_CTX_get_app_data(context));
  return stop->load(std::memory_order_relaxed) ? 0 : 1;
}

// After a reading that gave `raw`: an unread key's failure is told apart
// from damage, into `unusable` when given. Leaves the error queue empty.
void NoteFailure(const EVP_PKEY* raw, UnusableKey* unusable) {
  const bool memory = raw == nullptr && RanOutOfMemory();
  ERR_clear_error();
  if (unusable != nullptr) unusable->outOfMemory = memory;
}

}  // namespace

std::optional<RsaKeyPair> RsaKeyPair::Generate(unsigned bits, const std::atomic<bool>* stop) {
  const OpenSslBackend* backend = Backend();
  if (backend == nullptr) return std::nullopt;
  OpenSslPtr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new_from_name(backend->library, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  // OpenSSL's default public exponent is 65537.
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), static_cast<int>(bits)) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  if (stop != nullptr) {
    // OpenSSL asks at every prime candidate whether to go on.
    EVP_PKEY_CTX_set_app_data(context.get(), const_cast<std::atomic<bool>*>(stop));
    EVP_PKEY_CTX_set_cb(context.get(), GoOnUnlessStopped);
  }
  if (EVP_PKEY_generate(context.get(), &key) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  return Whole(key);
}

RsaKeyPair RsaKeyPair::Whole(EVP_PKEY* key) {
  std::shared_ptr<evp_pkey_st> shared = Share(key);  // owned from here on, whatever throws
  auto halves = std::make_shared<Halves>();
  halves->publicKey = shared;
  halves->privateKey = std::move(shared);
  return RsaKeyPair(std::move(halves));
}

EVP_PKEY* RsaKeyPair::PublicKey() const { return halves_->publicKey.get(); }

EVP_PKEY* RsaKeyPair::PrivateKey() const {
  Halves& halves = *halves_;
  std::call_once(halves.privateMade, [&] {
    if (halves.privateKey || !halves.numbers) return;
    halves.privateKey = KeyFromNumbers(*halves.numbers, true);
    halves.numbers.reset();
  });
  return halves.privateKey.get();
}

std::optional<RsaKeyPair> RsaKeyPair::Accept(EVP_PKEY* raw, UnusableKey* unusable, unsigned minBits) {
  if (raw == nullptr) return std::nullopt;
  const int bits = EVP_PKEY_get_bits(raw);
  if (EVP_PKEY_get_base_id(raw) != EVP_PKEY_RSA || bits < static_cast<int>(minBits) ||
      bits > static_cast<int>(kMaxBits)) {
    if (unusable != nullptr) {
      const char* name = EVP_PKEY_get0_type_name(raw);
      unusable->algorithm = name != nullptr ? name : "unknown";
      unusable->bits = bits > 0 ? static_cast<unsigned>(bits) : 0;
      unusable->minBits = minBits;
    }
    EVP_PKEY_free(raw);
    return std::nullopt;
  }
  RsaKeyPair pair = Whole(raw);
  const Trial trial = pair.TrialRun();
  if (trial == Trial::kWorks) return pair;
  // Memory that ran out says nothing of the key.
  if (trial == Trial::kOutOfMemory && unusable != nullptr) unusable->outOfMemory = true;
  return std::nullopt;
}

std::optional<RsaKeyPair> RsaKeyPair::FromDecoded(EVP_PKEY* key, UnusableKey* unusable, unsigned minBits) {
  return Accept(key, unusable, minBits);
}

std::optional<RsaKeyPair> RsaKeyPair::FromPem(std::string_view pem, UnusableKey* unusable, unsigned minBits) {
  const OpenSslBackend* backend = Backend();
  if (backend == nullptr || pem.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  if (std::optional<RsaPrivateNumbers> numbers = ReadConsistentRsaNumbers(pem)) {
    const auto bits = static_cast<unsigned>(BN_num_bits(numbers->n.get()));
    if (bits >= minBits && bits <= kMaxBits) {
      auto halves = std::make_shared<Halves>();
      halves->publicKey = KeyFromNumbers(*numbers, false);
      if (halves->publicKey) {
        halves->numbers = std::move(numbers);
        return RsaKeyPair(std::move(halves));
      }
    }
    // Out of range, or not importable: the decoder below tells what it is.
  }
  OpenSslPtr<BIO> input(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!input) {
    NoteFailure(nullptr, unusable);
    return std::nullopt;
  }
  EVP_PKEY* raw =
      PEM_read_bio_PrivateKey_ex(input.get(), nullptr, RefusePassphrase, nullptr, backend->library, nullptr);
  NoteFailure(raw, unusable);
  return Accept(raw, unusable, minBits);
}

std::optional<RsaKeyPair> RsaKeyPair::FromEncryptedPem(std::string_view pem, std::string_view passphrase,
                                                       UnusableKey* unusable, KeyDerivationCost* tooCostly,
                                                       unsigned minBits) {
  const OpenSslBackend* backend = Backend();
  if (backend == nullptr || pem.size() > static_cast<std::size_t>(INT_MAX) ||
      passphrase.size() > static_cast<std::size_t>(INT_MAX)) {
    return std::nullopt;
  }
  OpenSslPtr<BIO> input(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!input) {
    NoteFailure(nullptr, unusable);
    return std::nullopt;
  }
  // Only the encrypted PKCS #8 form: an unencrypted key in a backup is not
  // what the user was promised.
  OpenSslPtr<X509_SIG> sealed(PEM_read_bio_PKCS8(input.get(), nullptr, RefusePassphrase, nullptr));
  if (!sealed) {
    NoteFailure(nullptr, unusable);
    return std::nullopt;
  }
  KeyDerivationCost cost;
  const DerivationVerdict verdict = CheckDerivationCost(*sealed, backend->library, cost);
  if (verdict != DerivationVerdict::kAffordable) {
    // Parameters that could not be read may only have lacked the memory.
    if (verdict == DerivationVerdict::kUnreadable) NoteFailure(nullptr, unusable);
    ERR_clear_error();
    if (verdict != DerivationVerdict::kUnreadable && tooCostly != nullptr) *tooCostly = cost;
    return std::nullopt;
  }
  OpenSslPtr<PKCS8_PRIV_KEY_INFO> info(PKCS8_decrypt_ex(
      sealed.get(), passphrase.data(), static_cast<int>(passphrase.size()), backend->library, nullptr));
  if (!info && SealedAsOwnKeys(*sealed)) {
    // The algorithms are there; only a wrong passphrase, damage or a
    // shortage remains.
    const bool memory = RanOutOfMemoryFetching();
    if (unusable != nullptr) unusable->outOfMemory = memory;
    return std::nullopt;
  }
  EVP_PKEY* raw = info ? EVP_PKCS82PKEY_ex(info.get(), backend->library, nullptr) : nullptr;
  NoteFailure(raw, unusable);
  return Accept(raw, unusable, minBits);
}

RsaKeyPair::Trial RsaKeyPair::TrialRun() const {
  // A damaged modulus or exponent can still parse; one round trip through
  // both halves shows whether the pair does what we use it for. Each step's
  // failure is looked at before the queue is emptied.
  static constexpr std::uint8_t kProbe[16] = {'c', 'i', 'p', 'h', 'e', 'r', 'd', 'e', 's', 'k', 0, 1, 2, 3, 4, 5};
  // The pair is RSA and the default provider has RSA and its random
  // generator: a fetch that fails there ran short of memory.
  const auto failed = [] { return RanOutOfMemoryFetching() ? Trial::kOutOfMemory : Trial::kFails; };
  OpenSslPtr<EVP_PKEY_CTX> wrapping = TransportContext(PublicKey(), true);
  std::vector<std::uint8_t> wrapped(ModulusBytes());
  std::size_t wrappedLength = wrapped.size();
  if (!wrapping || EVP_PKEY_encrypt(wrapping.get(), wrapped.data(), &wrappedLength, kProbe, sizeof kProbe) != 1) {
    return failed();
  }
  EVP_PKEY* key = PrivateKey();
  if (key == nullptr) return failed();
  OpenSslPtr<EVP_PKEY_CTX> unwrapping = TransportContext(key, false);
  if (!unwrapping) return failed();
  SecretBytes unwrapped(ModulusBytes());
  std::size_t unwrappedLength = unwrapped.size();
  if (EVP_PKEY_decrypt(unwrapping.get(), unwrapped.data(), &unwrappedLength, wrapped.data(), wrappedLength) != 1) {
    return failed();
  }
  // The padding check leaves an error behind even when the padding is good.
  ERR_clear_error();
  const bool same = std::equal(unwrapped.begin(), unwrapped.begin() + static_cast<std::ptrdiff_t>(unwrappedLength),
                               std::begin(kProbe), std::end(kProbe));
  return same ? Trial::kWorks : Trial::kFails;
}

std::optional<SecretBytes> RsaKeyPair::ToPem() const {
  const OpenSslBackend* backend = Backend();
  if (backend == nullptr) return std::nullopt;
  // The secure-memory BIO wipes its buffer when freed.
  EVP_PKEY* key = PrivateKey();
  OpenSslPtr<BIO> output(BIO_new(BIO_s_secmem()));
  if (key == nullptr || !output ||
      PEM_write_bio_PrivateKey_ex(output.get(), key, nullptr, nullptr, 0, nullptr, nullptr, backend->library,
                                  nullptr) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  char* data = nullptr;
  const long length = BIO_get_mem_data(output.get(), &data);
  if (length <= 0 || data == nullptr) return std::nullopt;
  return SecretBytes(data, data + length);
}

std::optional<std::string> RsaKeyPair::ToEncryptedPem(std::string_view passphrase) const {
  const OpenSslBackend* backend = Backend();
  if (backend == nullptr || passphrase.empty() || passphrase.size() > static_cast<std::size_t>(INT_MAX)) {
    return std::nullopt;
  }
  constexpr int kSaltBytes = 16;
  EVP_PKEY* key = PrivateKey();
  OpenSslPtr<PKCS8_PRIV_KEY_INFO> info(key != nullptr ? EVP_PKEY2PKCS8(key) : nullptr);
  // A null salt and IV with their lengths: OpenSSL draws both at random.
  X509_ALGOR* scheme = info ? PKCS5_pbe2_set_iv_ex(EVP_aes_256_cbc(), static_cast<int>(kPassphraseIterations), nullptr,
                                                   kSaltBytes, nullptr, NID_hmacWithSHA256, backend->library)
                            : nullptr;
  if (scheme == nullptr) {
    ERR_clear_error();
    return std::nullopt;
  }
  OpenSslPtr<X509_SIG> sealed(PKCS8_set0_pbe_ex(passphrase.data(), static_cast<int>(passphrase.size()), info.get(),
                                                scheme, backend->library, nullptr));
  if (!sealed) {
    X509_ALGOR_free(scheme);  // not taken over on failure
    ERR_clear_error();
    return std::nullopt;
  }
  OpenSslPtr<BIO> output(BIO_new(BIO_s_mem()));
  if (!output || PEM_write_bio_PKCS8(output.get(), sealed.get()) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  char* data = nullptr;
  const long length = BIO_get_mem_data(output.get(), &data);
  if (length <= 0 || data == nullptr) return std::nullopt;
  return std::string(data, static_cast<std::size_t>(length));
}

unsigned RsaKeyPair::Bits() const { return static_cast<unsigned>(EVP_PKEY_get_bits(PublicKey())); }

std::vector<std::uint8_t> RsaKeyPair::PublicKeyDer() const {
  Halves& halves = *halves_;
  std::call_once(halves.derMade, [&] {
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(halves.publicKey.get(), &der);
    if (length <= 0 || der == nullptr) {
      ERR_clear_error();
      return;
    }
    halves.publicKeyDer.assign(der, der + length);
    OPENSSL_free(der);
  });
  return halves.publicKeyDer;
}

std::vector<std::uint8_t> RsaKeyPair::PublicKeyDigest() const {
  const OpenSslBackend* backend = Backend();
  const std::vector<std::uint8_t> der = PublicKeyDer();
  std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int digestLength = 0;
  if (backend == nullptr || der.empty() ||
      EVP_Digest(der.data(), der.size(), digest.data(), &digestLength, backend->sha256, nullptr) != 1) {
    ERR_clear_error();
    return {};
  }
  digest.resize(digestLength);
  return digest;
}

std::string RsaKeyPair::FingerprintHex() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t byte : PublicKeyDigest()) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

std::string RsaKeyPair::Fingerprint() const {
  const std::vector<std::uint8_t> digest = PublicKeyDigest();
  if (digest.empty()) return {};
  // Base64 of n bytes is 4 * ceil(n / 3) characters and a NUL.
  unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int encodedLength = EVP_EncodeBlock(encoded, digest.data(), static_cast<int>(digest.size()));
  std::string text(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(encodedLength));
  while (!text.empty() && text.back() == '=') text.pop_back();
  return "SHA256:" + text;
}

std::size_t RsaKeyPair::ModulusBytes() const { return static_cast<std::size_t>(EVP_PKEY_get_size(PublicKey())); }

std::optional<std::vector<std::uint8_t>> RsaKeyPair::EncryptPkcs1(std::span<const std::uint8_t> message) const {
  return EncryptPkcs1Under(PublicKey(), message);
}

std::optional<SecretBytes> RsaKeyPair::DecryptPkcs1(std::span<const std::uint8_t> ciphertext) const {
  EVP_PKEY* key = PrivateKey();
  if (key == nullptr) return std::nullopt;
  OpenSslPtr<EVP_PKEY_CTX> context = TransportContext(key, false);
  std::size_t length = 0;
  if (!context || EVP_PKEY_decrypt(context.get(), nullptr, &length, ciphertext.data(), ciphertext.size()) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  SecretBytes message(length);
  const bool decrypted =
      EVP_PKEY_decrypt(context.get(), message.data(), &length, ciphertext.data(), ciphertext.size()) == 1;
  // The padding check raises an error even when the padding is good, and
  // only marks it cleared; the queue keeps its strings until cleared here.
  ERR_clear_error();
  if (!decrypted) return std::nullopt;
  message.resize(length);
  return message;
}

}  // namespace cipherdesk::cryptoapi
