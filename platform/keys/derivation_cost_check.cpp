#include "platform/keys/derivation_cost_check.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <climits>
#include <cstdint>
#include <optional>

#include "platform/keys/openssl_backend.h"
#include "platform/keys/openssl_ptr.h"

namespace cipherdesk::cryptoapi {
namespace {

// The algorithm's parameters as `Params`, or null when they are not that.
template <class Params>
OpenSslPtr<Params> Unpack(const ASN1_ITEM* item, const X509_ALGOR& algorithm) {
  if (algorithm.parameter == nullptr) return nullptr;
  return OpenSslPtr<Params>(static_cast<Params*>(ASN1_TYPE_unpack_sequence(item, algorithm.parameter)));
}

// A positive INTEGER that fits 64 bits.
std::optional<std::uint64_t> Count(const ASN1_INTEGER* integer) {
  std::uint64_t value = 0;
  if (integer == nullptr || ASN1_INTEGER_get_uint64(&value, integer) != 1 || value == 0) return std::nullopt;
  return value;
}

DerivationVerdict Malformed(KeyDerivationCost& cost) {
  cost.kind = KeyDerivationCost::Kind::kMalformed;
  return DerivationVerdict::kMalformed;
}

DerivationVerdict CheckIterations(const ASN1_INTEGER* iterations, KeyDerivationCost& cost) {
  if (iterations == nullptr) return DerivationVerdict::kUnreadable;
  const std::optional<std::uint64_t> count = Count(iterations);
  if (!count) {
    // Zero or negative; a count beyond 64 bits is merely too costly.
    std::int64_t value = 0;
    if (iterations->type == V_ASN1_NEG_INTEGER || (ASN1_INTEGER_get_int64(&value, iterations) == 1 && value <= 0)) {
      return Malformed(cost);
    }
    cost.kind = KeyDerivationCost::Kind::kIterations;
    cost.iterations = UINT64_MAX;
    return DerivationVerdict::kTooCostly;
  }
  if (*count <= RsaKeyPair::kMaxPassphraseIterations) return DerivationVerdict::kAffordable;
  cost.kind = KeyDerivationCost::Kind::kIterations;
  cost.iterations = *count;
  return DerivationVerdict::kTooCostly;
}

DerivationVerdict CheckScrypt(const SCRYPT_PARAMS& params, OSSL_LIB_CTX* library, KeyDerivationCost& cost) {
  const std::optional<std::uint64_t> n = Count(params.costParameter);
  const std::optional<std::uint64_t> r = Count(params.blockSize);
  const std::optional<std::uint64_t> p = Count(params.parallelizationParameter);
  if (params.costParameter == nullptr || params.blockSize == nullptr || params.parallelizationParameter == nullptr) {
    return DerivationVerdict::kUnreadable;
  }
  // N is a power of two above 1 in every scrypt, and none of them is 0.
  if (!n || !r || !p || *n < 2 || (*n & (*n - 1)) != 0) return Malformed(cost);
  constexpr std::uint64_t kLimit = RsaKeyPair::kMaxScryptWork;
  // Divisions, so that no product can overflow.
  const bool overWork = *n > kLimit || *r > kLimit / *n || *p > kLimit / (*n * *r);
  // With no passphrase and no output OpenSSL only checks the parameters,
  // its memory ceiling among them.
  if (!overWork && EVP_PBE_scrypt_ex(nullptr, 0, nullptr, 0, *n, *r, *p, 0, nullptr, 0, library, nullptr) == 1) {
    return DerivationVerdict::kAffordable;
  }
  ERR_clear_error();
  cost.kind = KeyDerivationCost::Kind::kScrypt;
  cost.n = *n;
  cost.r = *r;
  cost.p = *p;
  return DerivationVerdict::kTooCostly;
}

DerivationVerdict CheckPbes2(const X509_ALGOR& scheme, OSSL_LIB_CTX* library, KeyDerivationCost& cost) {
  const OpenSslPtr<PBE2PARAM> pbes2 = Unpack<PBE2PARAM>(ASN1_ITEM_rptr(PBE2PARAM), scheme);
  if (!pbes2 || pbes2->keyfunc == nullptr) return DerivationVerdict::kUnreadable;
  const X509_ALGOR& kdf = *pbes2->keyfunc;
  switch (OBJ_obj2nid(kdf.algorithm)) {
    case NID_id_pbkdf2: {
      const OpenSslPtr<PBKDF2PARAM> params = Unpack<PBKDF2PARAM>(ASN1_ITEM_rptr(PBKDF2PARAM), kdf);
      return params ? CheckIterations(params->iter, cost) : DerivationVerdict::kUnreadable;
    }
    case NID_id_scrypt: {
      const OpenSslPtr<SCRYPT_PARAMS> params = Unpack<SCRYPT_PARAMS>(ASN1_ITEM_rptr(SCRYPT_PARAMS), kdf);
      return params ? CheckScrypt(*params, library, cost) : DerivationVerdict::kUnreadable;
    }
    default:
      return DerivationVerdict::kAffordable;  // no other derivation is run by OpenSSL
  }
}

}  // namespace

DerivationVerdict CheckDerivationCost(const X509_SIG& sealed, OSSL_LIB_CTX* library, KeyDerivationCost& cost) {
  const X509_ALGOR* scheme = nullptr;
  X509_SIG_get0(&sealed, &scheme, nullptr);
  if (scheme == nullptr) return DerivationVerdict::kUnreadable;
  const int nid = OBJ_obj2nid(scheme->algorithm);
  if (nid == NID_pbes2) return CheckPbes2(*scheme, library, cost);
  // The PKCS #5 v1 and PKCS #12 schemes all take a salt and an iteration count.
  if (EVP_PBE_find(EVP_PBE_TYPE_OUTER, nid, nullptr, nullptr, nullptr) == 1) {
    const OpenSslPtr<PBEPARAM> params = Unpack<PBEPARAM>(ASN1_ITEM_rptr(PBEPARAM), *scheme);
    return params ? CheckIterations(params->iter, cost) : DerivationVerdict::kUnreadable;
  }
  return DerivationVerdict::kAffordable;  // not a scheme OpenSSL decrypts
}

std::optional<RefusedDerivation> FirstRefusedDerivation(std::string_view pem) {
  const OpenSslBackend* backend = Backend();
  if (backend == nullptr || pem.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  OpenSslPtr<BIO> input(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!input) return std::nullopt;
  std::optional<RefusedDerivation> refused;
  // Each block in turn, passing over blocks of other kinds; the sealed form
  // is only decoded, never decrypted.
  for (std::size_t block = 0; !refused; ++block) {
    OpenSslPtr<X509_SIG> sealed(PEM_read_bio_PKCS8(input.get(), nullptr, RefusePassphrase, nullptr));
    if (!sealed) break;
    KeyDerivationCost cost;
    const DerivationVerdict verdict = CheckDerivationCost(*sealed, backend->library, cost);
    if (verdict == DerivationVerdict::kTooCostly || verdict == DerivationVerdict::kMalformed) {
      refused = RefusedDerivation{block, cost};
    }
  }
  ERR_clear_error();
  return refused;
}

bool SealedAsOwnKeys(const X509_SIG& sealed) {
  const X509_ALGOR* scheme = nullptr;
  X509_SIG_get0(&sealed, &scheme, nullptr);
  if (scheme == nullptr || OBJ_obj2nid(scheme->algorithm) != NID_pbes2) return false;
  const OpenSslPtr<PBE2PARAM> pbes2 = Unpack<PBE2PARAM>(ASN1_ITEM_rptr(PBE2PARAM), *scheme);
  if (!pbes2 || pbes2->keyfunc == nullptr || pbes2->encryption == nullptr) return false;
  if (OBJ_obj2nid(pbes2->encryption->algorithm) != NID_aes_256_cbc) return false;
  if (OBJ_obj2nid(pbes2->keyfunc->algorithm) != NID_id_pbkdf2) return false;
  const OpenSslPtr<PBKDF2PARAM> params = Unpack<PBKDF2PARAM>(ASN1_ITEM_rptr(PBKDF2PARAM), *pbes2->keyfunc);
  return params && params->prf != nullptr && OBJ_obj2nid(params->prf->algorithm) == NID_hmacWithSHA256;
}

}  // namespace cipherdesk::cryptoapi
