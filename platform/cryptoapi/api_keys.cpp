// CryptGetUserKey, CryptGenKey, CryptDeriveKey, CryptDestroyKey.

#include <openssl/err.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>

#include "platform/cryptoapi/cryptoapi.h"
#include "platform/cryptoapi/handle_table.h"
#include "platform/cryptoapi/operation.h"
#include "platform/cryptoapi/recipient_key.h"
#include "platform/keys/openssl_backend.h"
#include "platform/keys/secret_bytes.h"

using namespace cipherdesk::cryptoapi;

namespace {

// The low half of dwFlags holds the flag bits; KeyFlagsAllowed reads the high half as a length.
constexpr DWORD kKeyFlagsMask = 0xFFFF;

// Serves both key specs and the ALG_ID of CryptGenKey, because AT_KEYEXCHANGE and AT_SIGNATURE are
// used as either. CALG_RSA_KEYX and CALG_RSA_SIGN are not mapped, so CryptGenKey answers them with
// NTE_BAD_ALGID.
std::optional<PairKind> PairKindOf(DWORD whichPair) {
  if (whichPair == AT_KEYEXCHANGE) return PairKind::Exchange;
  if (whichPair == AT_SIGNATURE) return PairKind::Signature;
  return std::nullopt;
}

// The upper 16 bits of the flags may give the key length in bits; 0 means
// the provider's (only) one.
bool KeyFlagsAllowed(DWORD flags, DWORD keyBits) {
  // For a 128-bit provider 0x00800001 passes: 0x0080 is 128 and the low half is CRYPT_EXPORTABLE.
  // 0x00280001 asks for 40 bits and is refused.
  const DWORD lengthBits = flags >> 16;
  return (flags & kKeyFlagsMask & ~CRYPT_EXPORTABLE) == 0 && (lengthBits == 0 || lengthBits == keyBits);
}

DWORD AddKey(HandleObject key, HCRYPTKEY* phKey) {
  const HCRYPTKEY handle = Handles().Add(std::move(key));
  if (handle == 0) return NTE_NO_MEMORY;
  *phKey = handle;
  return 0;
}

// Takes the outcome and not the pair, so that callers can pass on a failed load or creation and
// have its error returned unchanged.
DWORD AddPair(PairKind kind, Outcome<RsaKeyPair> pair, HCRYPTKEY* phKey) {
  if (!pair.ok()) return pair.error();
  return AddKey(std::make_shared<PairKey>(PairKey{kind, std::move(pair.value())}), phKey);
}

// A pair found missing is about to be made (that is what a lookup of a
// missing pair leads to), and so is the other one if it is missing too:
// both start now, side by side.
void StartMissingPairs(const ProviderContext& provider, PairKind missing) {
  // provider.opened must not be null, since it is dereferenced below; CryptGetUserKey checks it
  // before coming here.
  provider.pairsAhead->Start(missing);
  const PairKind other = missing == PairKind::Signature ? PairKind::Exchange : PairKind::Signature;
  if (PairMissing(*provider.opened, other)) provider.pairsAhead->Start(other);
}

// Rules count bytes while the flags count bits: 16 bytes become 128, 5 become 40.
DWORD KeyBits(const Rc4KeyRules& rules) { return static_cast<DWORD>(rules.keyBytes * 8); }

DWORD AddSessionKey(std::span<const std::uint8_t> key, bool exportable, const Rc4KeyRules& rules, HCRYPTKEY* phKey) {
  std::shared_ptr<SessionKey> sessionKey = SessionKey::Create(key, exportable, rules);
  if (!sessionKey) return NTE_FAIL;
  return AddKey(std::move(sessionKey), phKey);
}

DWORD GenerateSessionKey(bool exportable, const Rc4KeyRules& rules, HCRYPTKEY* phKey) {
  std::array<std::uint8_t, SessionKey::kMaxKeyBytes> key{};
  const OpenSslBackend* backend = Backend();
  // The order of these tests matters: the backend is checked before its library is used, and the
  // length before RAND_bytes_ex writes that many bytes into the fixed array.
  if (backend == nullptr || rules.keyBytes > key.size() ||
      RAND_bytes_ex(backend->library, key.data(), rules.keyBytes, 0) != 1) {
    // A failed OpenSSL call leaves entries in the thread's error queue, where later OpenSSL code
    // could take them for its own.
    ERR_clear_error();
    return NTE_FAIL;
  }
  // The result is held back so that the buffer is wiped whether or not the key could be added.
  const DWORD error = AddSessionKey(std::span(key.data(), rules.keyBytes), exportable, rules, phKey);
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
    // A context with a recipient answers with that public key before the container check, so this
    // works without an open container.
    if (*kind == PairKind::Exchange && provider->recipient) return AddPublicKey(*provider->recipient, phUserKey);
    if (!provider->opened) return NTE_BAD_KEYSET;
    Outcome<RsaKeyPair> pair = LoadPair(*provider->opened, *kind);
    // Only a missing pair starts the work; other store errors are just reported. This call still
    // fails with NTE_NO_KEY, and a later CryptGenKey collects the result through pairsAhead->Take.
    if (!pair.ok() && pair.error() == NTE_NO_KEY) StartMissingPairs(*provider, *kind);
    // Each successful call adds a new handle, even for the same pair, and the caller releases each
    // with CryptDestroyKey.
    return AddPair(*kind, std::move(pair), phUserKey);
  });
}

BOOL CryptGenKey(HCRYPTPROV hProv, ALG_ID Algid, DWORD dwFlags, HCRYPTKEY* phKey) {
  return RunOperation("CryptGenKey", [&]() -> DWORD {
    const std::shared_ptr<ProviderContext> provider = Handles().Find<ProviderContext>(hProv);
    if (!provider) return ERROR_INVALID_HANDLE;
    if (phKey == nullptr) return ERROR_INVALID_PARAMETER;
    // RC4 keys are handled before the container check because they need no key store, so a verify
    // context can make them too.
    if (Algid == CALG_RC4) {
      if (!KeyFlagsAllowed(dwFlags, KeyBits(provider->rc4Rules))) return NTE_BAD_FLAGS;
      return GenerateSessionKey((dwFlags & CRYPT_EXPORTABLE) != 0, provider->rc4Rules, phKey);
    }
    const std::optional<PairKind> kind = PairKindOf(Algid);
    if (!kind) return NTE_BAD_ALGID;
    if (!KeyFlagsAllowed(dwFlags, RsaKeyPair::kDefaultBits)) return NTE_BAD_FLAGS;
    if (!provider->opened) return NTE_BAD_KEYSET;
    // Take is passed as a callback, not called here, so LoadOrCreatePair decides whether a
    // prepared pair is asked for at all.
    return AddPair(
        *kind,
        LoadOrCreatePair(
            provider->container, *kind, [&] { return provider->pairsAhead->Take(*kind); }, &provider->pairUnit),
        phKey);
  });
}

BOOL CryptDeriveKey(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTHASH hBaseData, DWORD dwFlags, HCRYPTKEY* phKey) {
  return RunOperation("CryptDeriveKey", [&]() -> DWORD {
    const std::shared_ptr<ProviderContext> provider = Handles().Find<ProviderContext>(hProv);
    if (!provider) return ERROR_INVALID_HANDLE;
    if (phKey == nullptr) return ERROR_INVALID_PARAMETER;
    if (Algid != CALG_RC4) return NTE_BAD_ALGID;
    if (hBaseData == 0) return NTE_BAD_HASH;
    const std::shared_ptr<HashObject> hash = Handles().Find<HashObject>(hBaseData);
    if (!hash) return ERROR_INVALID_HANDLE;
    const Rc4KeyRules& rules = provider->rc4Rules;
    // The flags are checked before hash->Value(), which ends the hash, so a refused call leaves it
    // open for more data.
    if (!KeyFlagsAllowed(dwFlags, KeyBits(rules))) return NTE_BAD_FLAGS;
    // The key is the first digest bytes themselves (all 16 of them under our
    // rules), nothing added but the rules' zero salt, so that anyone with the
    // password can check the ciphertext with common tools.
    Outcome<Md5Hash::Digest> digest = hash->Value();
    if (!digest.ok()) return digest.error();
    // Rules with 5-byte keys take the first 5 digest bytes. The minimum keeps the span inside the
    // 16-byte digest should the rules ask for more.
    const DWORD error = AddSessionKey(std::span(digest.value().data(), std::min(rules.keyBytes, digest.value().size())),
                                      (dwFlags & CRYPT_EXPORTABLE) != 0, rules, phKey);
    WipeMemory(digest.value().data(), digest.value().size());
    return error;
  });
}

BOOL CryptDestroyKey(HCRYPTKEY hKey) {
  return RunOperation("CryptDestroyKey", [&]() -> DWORD {
    // All three kinds of key object share this call; a new kind of key handle has to be added to
    // the list or it cannot be released here.
    return Handles().Remove<SessionKey, PairKey, PublicKeyObject>(hKey) ? 0 : ERROR_INVALID_HANDLE;
  });
}
