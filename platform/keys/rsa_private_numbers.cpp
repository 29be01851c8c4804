#include "platform/keys/rsa_private_numbers.h"

#include <openssl/asn1.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <climits>
#include <cstring>

#include "platform/keys/openssl_ptr.h"

namespace cipherdesk::cryptoapi {
namespace {

// OpenSSL's RSA refuses public exponents longer than this on large moduli.
constexpr int kMaxPublicExponentBits = 64;
// RSAPrivateKey with two primes: version, n, e, d, p, q, dp, dq, qinv.
constexpr int kTwoPrimeFields = 9;

// One PEM block as PEM_read_bio hands it over; the decoded bytes are wiped.
struct PemBlock {
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long length = 0;

  PemBlock() = default;
  PemBlock(const PemBlock&) = delete;
  PemBlock& operator=(const PemBlock&) = delete;
  ~PemBlock() {
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_clear_free(data, length > 0 ? static_cast<std::size_t>(length) : 0);
  }
};

// A parsed DER sequence; the contents of its items are wiped before they are
// freed, since here they are a private key's numbers.
struct ItemsWiper {
  void operator()(STACK_OF(ASN1_TYPE) * items) const {
    for (int i = 0; i < sk_ASN1_TYPE_num(items); ++i) {
      const ASN1_TYPE* item = sk_ASN1_TYPE_value(items, i);
      const int type = ASN1_TYPE_get(item);
      if (type == V_ASN1_BOOLEAN || type == V_ASN1_NULL || type == V_ASN1_OBJECT) continue;
      const ASN1_STRING* content = item->value.asn1_string;
      if (content != nullptr && ASN1_STRING_length(content) > 0) {
        OPENSSL_cleanse(const_cast<unsigned char*>(ASN1_STRING_get0_data(content)),
                        static_cast<std::size_t>(ASN1_STRING_length(content)));
      }
    }
    sk_ASN1_TYPE_pop_free(items, ASN1_TYPE_free);
  }
};
using Items = std::unique_ptr<STACK_OF(ASN1_TYPE), ItemsWiper>;

struct BigNumberContextFree {
  void operator()(BN_CTX* context) const { BN_CTX_free(context); }
};

// A non-negative INTEGER item as a wiped-on-free number.
SecretNumber NumberAt(const STACK_OF(ASN1_TYPE) * items, int index) {
  const ASN1_TYPE* item = sk_ASN1_TYPE_value(items, index);
  if (item == nullptr || ASN1_TYPE_get(item) != V_ASN1_INTEGER) return nullptr;
  SecretNumber number(BN_secure_new());
  if (!number || ASN1_INTEGER_to_BN(item->value.integer, number.get()) == nullptr) return nullptr;
  BN_set_flags(number.get(), BN_FLG_CONSTTIME);
  return number;
}

// The numbers of a DER RSAPrivateKey that fills `der` exactly.
std::optional<RsaPrivateNumbers> ParseRsaPrivateKey(const unsigned char* der, long length) {
  const unsigned char* cursor = der;
  Items items(d2i_ASN1_SEQUENCE_ANY(nullptr, &cursor, length));
  if (!items || cursor != der + length || sk_ASN1_TYPE_num(items.get()) != kTwoPrimeFields) return std::nullopt;
  const SecretNumber version = NumberAt(items.get(), 0);
  if (!version || !BN_is_zero(version.get())) return std::nullopt;
  RsaPrivateNumbers numbers;
  SecretNumber* const fields[] = {&numbers.n, &numbers.e,  &numbers.d,  &numbers.p,
                                  &numbers.q, &numbers.dp, &numbers.dq, &numbers.qinv};
  int index = 1;
  for (SecretNumber* field : fields) {
    *field = NumberAt(items.get(), index++);
    if (!*field || BN_is_zero(field->get())) return std::nullopt;
  }
  return numbers;
}

// The relations that hold between the numbers of every working two-prime key,
// and the bounds OpenSSL's RSA puts on them.
bool BelongTogether(const RsaPrivateNumbers& k) {
  if (!BN_is_odd(k.n.get()) || !BN_is_odd(k.e.get()) || BN_is_one(k.e.get()) ||
      BN_num_bits(k.e.get()) > kMaxPublicExponentBits || BN_ucmp(k.e.get(), k.n.get()) >= 0 ||
      BN_ucmp(k.d.get(), k.n.get()) >= 0 || BN_ucmp(k.qinv.get(), k.p.get()) >= 0) {
    return false;
  }
  const std::unique_ptr<BN_CTX, BigNumberContextFree> context(BN_CTX_secure_new());
  if (!context) return false;
  BN_CTX_start(context.get());
  BIGNUM* const value = BN_CTX_get(context.get());
  BIGNUM* const pMinus1 = BN_CTX_get(context.get());
  BIGNUM* const qMinus1 = BN_CTX_get(context.get());
  BIGNUM* const ed = BN_CTX_get(context.get());
  BN_CTX* const ctx = context.get();
  const bool together =
      ed != nullptr && BN_mul(value, k.p.get(), k.q.get(), ctx) == 1 && BN_cmp(value, k.n.get()) == 0 &&
      BN_sub(pMinus1, k.p.get(), BN_value_one()) == 1 && BN_sub(qMinus1, k.q.get(), BN_value_one()) == 1 &&
      !BN_is_zero(pMinus1) && !BN_is_zero(qMinus1) && BN_mul(ed, k.e.get(), k.d.get(), ctx) == 1 &&
      BN_mod(value, ed, pMinus1, ctx) == 1 && BN_is_one(value) && BN_mod(value, ed, qMinus1, ctx) == 1 &&
      BN_is_one(value) && BN_mod(value, k.d.get(), pMinus1, ctx) == 1 && BN_cmp(value, k.dp.get()) == 0 &&
      BN_mod(value, k.d.get(), qMinus1, ctx) == 1 && BN_cmp(value, k.dq.get()) == 0 &&
      BN_mod_mul(value, k.q.get(), k.qinv.get(), k.p.get(), ctx) == 1 && BN_is_one(value);
  BN_CTX_end(context.get());
  return together;
}

// The RSAPrivateKey inside a PKCS #8 PrivateKeyInfo of the rsaEncryption
// algorithm (parameters NULL or absent).
std::optional<RsaPrivateNumbers> ParsePrivateKeyInfo(const unsigned char* der, long length) {
  const unsigned char* cursor = der;
  OpenSslPtr<PKCS8_PRIV_KEY_INFO> info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, length));
  if (!info || cursor != der + length) return std::nullopt;
  const ASN1_OBJECT* algorithm = nullptr;
  const unsigned char* key = nullptr;
  int keyLength = 0;
  const X509_ALGOR* scheme = nullptr;
  if (PKCS8_pkey_get0(&algorithm, &key, &keyLength, &scheme, info.get()) != 1 ||
      OBJ_obj2nid(algorithm) != NID_rsaEncryption) {
    return std::nullopt;
  }
  int parameterType = V_ASN1_UNDEF;
  const void* parameter = nullptr;
  X509_ALGOR_get0(nullptr, &parameterType, &parameter, scheme);
  if (parameterType != V_ASN1_UNDEF && parameterType != V_ASN1_NULL) return std::nullopt;
  return ParseRsaPrivateKey(key, keyLength);
}

}  // namespace

std::optional<RsaPrivateNumbers> ReadConsistentRsaNumbers(std::string_view pem) {
  if (pem.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  OpenSslPtr<BIO> input(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  PemBlock block;
  if (!input || PEM_read_bio(input.get(), &block.name, &block.header, &block.data, &block.length) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  // Any header (Proc-Type, DEK-Info) marks an encrypted traditional block.
  const bool plain = block.header != nullptr && block.header[0] == '\0';
  std::optional<RsaPrivateNumbers> numbers;
  if (plain && std::strcmp(block.name, PEM_STRING_PKCS8INF) == 0) {
    numbers = ParsePrivateKeyInfo(block.data, block.length);
  } else if (plain && std::strcmp(block.name, PEM_STRING_RSA) == 0) {
    numbers = ParseRsaPrivateKey(block.data, block.length);
  }
  ERR_clear_error();
  if (!numbers || !BelongTogether(*numbers)) {
    ERR_clear_error();
    return std::nullopt;
  }
  return numbers;
}

}  // namespace cipherdesk::cryptoapi
