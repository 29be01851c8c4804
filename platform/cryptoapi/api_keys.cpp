// CryptGetUserKey, CryptGenKey, CryptDeriveKey, CryptDestroyKey.

#include <openssl/err.h>
#include <openssl/rand.h>

#include <array>

#include "platform/cryptoapi/cryptoapi.h"
#include "platform/cryptoapi/handle_table.h"
#include "platform/cryptoapi/operation.h"
#include "platform/cryptoapi/secret_bytes.h"

using namespace cipherdesk::cryptoapi;

namespace {

constexpr DWORD kKeyFlagsMask = 0xFFFF;
constexpr DWORD kRc4KeyBits = 128;

std::optional<PairKind> PairKindOf(DWORD whichPair) {
  if (whichPair == AT_KEYEXCHANGE) return PairKind::Exchange;
  if (whichPair == AT_SIGNATURE) return PairKind::Signature;
  return std::nullopt;
}

// The upper 16 bits of the flags may give the key length in bits; 0 means
// the provider's (only) one.
bool KeyFlagsAllowed(DWORD flags, DWORD keyBits) {
  const DWORD lengthBits = flags >> 16;
  return (flags & kKeyFlagsMask & ~CRYPT_EXPORTABLE) == 0 && (lengthBits == 0 || lengthBits == keyBits);
}

DWORD AddKey(HandleObject key, HCRYPTKEY* phKey) {
  const HCRYPTKEY handle = Handles().Add(std::move(key));
  if (handle == 0) return NTE_NO_MEMORY;
  *phKey = handle;
  return 0;
}

DWORD AddPair(PairKind kind, Outcome<RsaKeyPair> pair, HCRYPTKEY* phKey) {
  if (!pair.ok()) return pair.error();
  return AddKey(std::make_shared<PairKey>(PairKey{kind, std::move(pair.value())}), phKey);
}

DWORD AddSessionKey(std::span<const std::uint8_t> key, bool exportable, HCRYPTKEY* phKey) {
  std::shared_ptr<SessionKey> sessionKey = SessionKey::Create(key, exportable);
  if (!sessionKey) return NTE_FAIL;
  return AddKey(std::move(sessionKey), phKey);
}

DWORD GenerateSessionKey(bool exportable, HCRYPTKEY* phKey) {
  std::array<std::uint8_t, kRc4KeyBits / 8> key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
    ERR_clear_error();
    return NTE_FAIL;
  }
  const DWORD error = AddSessionKey(key, exportable, phKey);
  WipeMemory(key.data(), key.size());
  return error;
}

}  // namespace

BOOL CryptGetUserKey(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY* phUserKey) {
  return RunOperation("CryptGetUserKey", [&]() -> DWORD {
    const std::shared_ptr<ProviderContext> provider = Handles().Find<ProviderContext>(hProv);
    if (!provider) return ERROR_INVALID_HANDLE;
    if (phUserKey == nullptr) return ERROR_INVALID_PARAMETER;
    const std::optional<PairKind> kind = PairKindOf(dwKeySpec);
    if (!kind) return NTE_BAD_KEY;
    return AddPair(*kind, LoadPair(provider->container, *kind), phUserKey);
  });
}

BOOL CryptGenKey(HCRYPTPROV hProv, ALG_ID Algid, DWORD dwFlags, HCRYPTKEY* phKey) {
  return RunOperation("CryptGenKey", [&]() -> DWORD {
    const std::shared_ptr<ProviderContext> provider = Handles().Find<ProviderContext>(hProv);
    if (!provider) return ERROR_INVALID_HANDLE;
    if (phKey == nullptr) return ERROR_INVALID_PARAMETER;
    if (Algid == CALG_RC4) {
      if (!KeyFlagsAllowed(dwFlags, kRc4KeyBits)) return NTE_BAD_FLAGS;
      return GenerateSessionKey((dwFlags & CRYPT_EXPORTABLE) != 0, phKey);
    }
    const std::optional<PairKind> kind = PairKindOf(Algid);
    if (!kind) return NTE_BAD_ALGID;
    if (!KeyFlagsAllowed(dwFlags, RsaKeyPair::kDefaultBits)) return NTE_BAD_FLAGS;
    return AddPair(*kind, LoadOrCreatePair(provider->container, *kind), phKey);
  });
}

BOOL CryptDeriveKey(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTHASH hBaseData, DWORD dwFlags, HCRYPTKEY* phKey) {
  return RunOperation("CryptDeriveKey", [&]() -> DWORD {
    if (!Handles().Find<ProviderContext>(hProv)) return ERROR_INVALID_HANDLE;
    if (phKey == nullptr) return ERROR_INVALID_PARAMETER;
    if (Algid != CALG_RC4) return NTE_BAD_ALGID;
    if (hBaseData == 0) return NTE_BAD_HASH;
    const std::shared_ptr<HashObject> hash = Handles().Find<HashObject>(hBaseData);
    if (!hash) return ERROR_INVALID_HANDLE;
    if (!KeyFlagsAllowed(dwFlags, kRc4KeyBits)) return NTE_BAD_FLAGS;
    // The key is the 16 digest bytes themselves, nothing added, so that
    // anyone with the password can check the ciphertext with common tools.
    Outcome<Md5Hash::Digest> digest = hash->Value();
    if (!digest.ok()) return digest.error();
    const DWORD error = AddSessionKey(digest.value(), (dwFlags & CRYPT_EXPORTABLE) != 0, phKey);
    WipeMemory(digest.value().data(), digest.value().size());
    return error;
  });
}

BOOL CryptDestroyKey(HCRYPTKEY hKey) {
  return RunOperation("CryptDestroyKey", [&]() -> DWORD {
    return Handles().Remove<SessionKey, PairKey>(hKey) ? 0 : ERROR_INVALID_HANDLE;
  });
}
