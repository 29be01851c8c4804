/*
 * Turns an RSA public key from PEM, DER or a PUBLICKEYBLOB into a shared OpenSSL key, judges
 * whether it may wrap a session key, and exports, fingerprints or encrypts under it. The three
 * readers hand the decoder's result, null included, to Accept, where ownership and the RSA test
 * sit. PEM and DER input is parsed a second time for the modulus's sign, which FlawForWrapping
 * later combines with the numbers OpenSSL exports. A failed read gives nullopt, a failed export an
 * empty result.
 */
#include "platform/keys/rsa_public_key.h"

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <climits>

#include "platform/keys/openssl_backend.h"
#include "platform/keys/openssl_ptr.h"
#include "platform/keys/rsa_transport.h"

namespace cipherdesk::cryptoapi {
namespace {

struct BignumFree {
  void operator()(BIGNUM* number) const { BN_free(number); }
};
using Bignum = std::unique_ptr<BIGNUM, BignumFree>;

// `number` starts null so that OpenSSL allocates a fresh BIGNUM, which the caller then owns; a
// parameter that cannot be read gives null.
Bignum NumberOf(const EVP_PKEY* key, const char* name) {
  BIGNUM* number = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &number) != 1) {
    ERR_clear_error();
    return nullptr;
  }
  return Bignum(number);
}

// Whether the RSAPublicKey inside the SubjectPublicKeyInfo `der` holds a
// negative modulus. OpenSSL's public key check tests such a number with
// random bases and passes it now and then, so it is looked for here.
bool ModulusNegativeIn(const unsigned char* der, long length) {
  const unsigned char* next = der;
  X509_PUBKEY* info = d2i_X509_PUBKEY(nullptr, &next, length);
  const unsigned char* inner = nullptr;
  int innerLength = 0;
  ASN1_SEQUENCE_ANY* fields = nullptr;
  // `inner` points into memory held by `info`, so `info` may be freed only after the inner
  // sequence has been decoded.
  if (info != nullptr && X509_PUBKEY_get0_param(nullptr, &inner, &innerLength, nullptr, info) == 1) {
    fields = d2i_ASN1_SEQUENCE_ANY(nullptr, &inner, innerLength);
  }
  bool negative = false;
  // The sequence is n, then e, so item 0 is the modulus. The sign shows in the type of the item or
  // of the integer it holds. An encoding that cannot be parsed this far counts as not negative.
  if (fields != nullptr && sk_ASN1_TYPE_num(fields) >= 1) {
    const ASN1_TYPE* n = sk_ASN1_TYPE_value(fields, 0);
    negative =
        n->type == V_ASN1_NEG_INTEGER || (n->type == V_ASN1_INTEGER && n->value.integer->type == V_ASN1_NEG_INTEGER);
  }
  sk_ASN1_TYPE_pop_free(fields, ASN1_TYPE_free);
  X509_PUBKEY_free(info);
  ERR_clear_error();
  return negative;
}

// The BIO reads the caller's memory without copying it, so that memory must outlive the BIO.
// BIO_new_mem_buf takes an int and reads a negative length as "up to the NUL", hence the limit
// before the cast.
OpenSslPtr<BIO> ReadingBio(const void* data, std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) return nullptr;
  return OpenSslPtr<BIO>(BIO_new_mem_buf(data, static_cast<int>(size)));
}

std::vector<std::uint8_t> BioBytes(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  if (length <= 0 || data == nullptr) return {};
  return {reinterpret_cast<const std::uint8_t*>(data), reinterpret_cast<const std::uint8_t*>(data) + length};
}

}  // namespace

std::optional<RsaPublicKey> RsaPublicKey::Accept(EVP_PKEY* key) {
  ERR_clear_error();
  if (key == nullptr) return std::nullopt;
  // Owned from here on, so the refusal below frees the key as well; copies of an RsaPublicKey
  // share this one object.
  std::shared_ptr<evp_pkey_st> shared(key, EVP_PKEY_free);
  // Any RSA key is read, so that `key show` describes it and a refusal to
  // wrap under it can say why (FlawForWrapping).
  if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA || EVP_PKEY_get_bits(key) <= 0) return std::nullopt;
  return RsaPublicKey(std::move(shared));
}

std::optional<RsaPublicKey> RsaPublicKey::FromPem(std::string_view pem) {
  const OpenSslBackend* backend = Backend();
  OpenSslPtr<BIO> input = ReadingBio(pem.data(), pem.size());
  if (backend == nullptr || !input) return std::nullopt;
  // Only a SubjectPublicKeyInfo block: the general key reader would take an
  // encrypted private key too, and ask for its passphrase on the terminal.
  unsigned char* der = nullptr;
  long length = 0;
  char* name = nullptr;
  if (PEM_bytes_read_bio(&der, &length, &name, PEM_STRING_PUBLIC, input.get(), RefusePassphrase, nullptr) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  OPENSSL_free(name);
  // Decoding advances `next`; `der` keeps the start of the buffer for the sign test and for
  // OPENSSL_free.
  const unsigned char* next = der;
  std::optional<RsaPublicKey> key = Accept(d2i_PUBKEY_ex(nullptr, &next, length, backend->library, nullptr));
  if (key) key->negativeModulus_ = ModulusNegativeIn(der, length);
  OPENSSL_free(der);
  return key;
}

std::optional<RsaPublicKey> RsaPublicKey::FromPublicKeyBlob(std::span<const std::uint8_t> blob) {
  // b2i takes a PRIVATEKEYBLOB too; a public one is 06 02 00 00 and exactly
  // its header, RSAPUBKEY and modulus long.
  constexpr std::size_t kHeaderBytes = 8 + 12;
  if (blob.size() < kHeaderBytes || blob[0] != 0x06 || blob[1] != 0x02 || blob[2] != 0 || blob[3] != 0) {
    return std::nullopt;
  }
  // The bit length is little-endian at offset 12: bytes 00 08 00 00 give 0x0800 = 2048, so the
  // blob must be 20 + 256 = 276 bytes. A length that is not whole bytes is refused, since the
  // division would round it down.
  const std::uint32_t bits = std::uint32_t{blob[12]} | std::uint32_t{blob[13]} << 8 | std::uint32_t{blob[14]} << 16 |
                             std::uint32_t{blob[15]} << 24;
  if (bits % 8 != 0 || blob.size() != kHeaderBytes + bits / 8) return std::nullopt;
  OpenSslPtr<BIO> input = ReadingBio(blob.data(), blob.size());
  if (!input) return std::nullopt;
  // A blob's modulus is a run of bytes without a sign, so negativeModulus_ stays false.
  return Accept(b2i_PublicKey_bio(input.get()));
}

std::optional<RsaPublicKey> RsaPublicKey::FromDer(std::span<const std::uint8_t> der) {
  if (der.size() > static_cast<std::size_t>(LONG_MAX)) return std::nullopt;
  const unsigned char* next = der.data();
  std::optional<RsaPublicKey> key = Accept(d2i_PUBKEY(nullptr, &next, static_cast<long>(der.size())));
  if (key) key->negativeModulus_ = ModulusNegativeIn(der.data(), static_cast<long>(der.size()));
  return key;
}

std::string RsaPublicKey::ToPem() const {
  OpenSslPtr<BIO> output(BIO_new(BIO_s_mem()));
  if (!output || PEM_write_bio_PUBKEY(output.get(), key_.get()) != 1) {
    ERR_clear_error();
    return {};
  }
  const std::vector<std::uint8_t> bytes = BioBytes(output.get());
  return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> RsaPublicKey::ToPublicKeyBlob() const {
  OpenSslPtr<BIO> output(BIO_new(BIO_s_mem()));
  if (!output || i2b_PublicKey_bio(output.get(), key_.get()) <= 0) {
    ERR_clear_error();
    return {};
  }
  return BioBytes(output.get());
}

unsigned RsaPublicKey::Bits() const { return static_cast<unsigned>(EVP_PKEY_get_bits(key_.get())); }

// The first test that fails names the flaw, so a 1024-bit key with an exponent of 3 is reported as
// kTooShort. Numbers that cannot be read count as a bad modulus.
WrappingFlaw RsaPublicKey::FlawForWrapping() const {
  const Bignum n = NumberOf(key_.get(), OSSL_PKEY_PARAM_RSA_N);
  const Bignum e = NumberOf(key_.get(), OSSL_PKEY_PARAM_RSA_E);
  if (!n || !e || negativeModulus_ || BN_is_negative(n.get()) || BN_is_zero(n.get()) || !BN_is_odd(n.get())) {
    return WrappingFlaw::kBadModulus;
  }
  const int bits = BN_num_bits(n.get());
  if (bits < static_cast<int>(kMinWrappingBits)) return WrappingFlaw::kTooShort;
  if (bits > static_cast<int>(kMaxBits)) return WrappingFlaw::kTooLong;
  if (!BN_is_odd(e.get()) || BN_is_negative(e.get())) return WrappingFlaw::kEvenExponent;
  // BN_get_word cannot return a number wider than a word, so only short ones are compared; one of
  // more than 32 bits is above the minimum anyway. An exponent of 3 is refused, 65537 (17 bits)
  // passes.
  if (BN_num_bits(e.get()) <= 32 && BN_get_word(e.get()) < kMinWrappingExponent) return WrappingFlaw::kSmallExponent;
  const OpenSslBackend* backend = Backend();
  OpenSslPtr<EVP_PKEY_CTX> context(
      backend != nullptr ? EVP_PKEY_CTX_new_from_pkey(backend->library, key_.get(), nullptr) : nullptr);
  // A missing backend or context counts as a failed check.
  const bool passed = context && EVP_PKEY_public_check(context.get()) == 1;
  ERR_clear_error();
  return passed ? WrappingFlaw::kNone : WrappingFlaw::kFailsPublicCheck;
}

std::string RsaPublicKey::ExponentText() const {
  const Bignum e = NumberOf(key_.get(), OSSL_PKEY_PARAM_RSA_E);
  char* decimal = e ? BN_bn2dec(e.get()) : nullptr;
  if (decimal == nullptr) {
    ERR_clear_error();
    return "?";
  }
  std::string text(decimal);
  OPENSSL_free(decimal);
  return text;
}

std::size_t RsaPublicKey::ModulusBytes() const { return static_cast<std::size_t>(EVP_PKEY_get_size(key_.get())); }

std::vector<std::uint8_t> RsaPublicKey::Der() const {
  unsigned char* der = nullptr;
  const int length = i2d_PUBKEY(key_.get(), &der);
  if (length <= 0 || der == nullptr) {
    ERR_clear_error();
    return {};
  }
  std::vector<std::uint8_t> result(der, der + length);
  OPENSSL_free(der);
  return result;
}

std::string RsaPublicKey::Fingerprint() const {
  const OpenSslBackend* backend = Backend();
  const std::vector<std::uint8_t> der = Der();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  // The provider's own context, as everywhere in this layer (openssl_backend.h).
  if (backend == nullptr || der.empty() ||
      EVP_Digest(der.data(), der.size(), digest, &digestLength, backend->sha256, nullptr) != 1) {
    ERR_clear_error();
    return {};
  }
  // Base64 makes 4 characters of each started group of 3 bytes, and EVP_EncodeBlock adds a NUL: 64
  // digest bytes need 4 * 22 + 1 = 89. SHA-256's 32 bytes give 44 characters, 43 once the '=' is
  // trimmed.
  unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int encodedLength = EVP_EncodeBlock(encoded, digest, static_cast<int>(digestLength));
  std::string text(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(encodedLength));
  while (!text.empty() && text.back() == '=') text.pop_back();
  return "SHA256:" + text;
}

std::optional<std::vector<std::uint8_t>> RsaPublicKey::EncryptPkcs1(std::span<const std::uint8_t> message) const {
  return EncryptPkcs1Under(key_.get(), message);
}

}  // namespace cipherdesk::cryptoapi
