// CryptCreateHash, CryptHashData, CryptGetHashParam, CryptDestroyHash.

#include <cstring>

#include "platform/cryptoapi/cryptoapi.h"
#include "platform/cryptoapi/handle_table.h"
#include "platform/cryptoapi/operation.h"
#include "platform/keys/little_endian.h"
#include "platform/keys/secret_bytes.h"

using namespace cipherdesk::cryptoapi;

BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH* phHash) {
  return RunOperation("CryptCreateHash", [&]() -> DWORD {
    // The context is looked up only to prove that hProv is live; nothing from it goes into the
    // hash object.
    if (!Handles().Find<ProviderContext>(hProv)) return ERROR_INVALID_HANDLE;
    if (phHash == nullptr) return ERROR_INVALID_PARAMETER;
    if (Algid != CALG_MD5) return NTE_BAD_ALGID;
    if (hKey != 0) return NTE_BAD_KEY;  // MD5 is not keyed
    if (dwFlags != 0) return NTE_BAD_FLAGS;
    std::optional<Md5Hash> md5 = Md5Hash::Create();
    if (!md5) return NTE_FAIL;
    // *phHash is written only after the table has accepted the object, so a failed call leaves the
    // caller's variable as it was.
    const HCRYPTHASH handle = Handles().Add(std::make_shared<HashObject>(std::move(*md5)));
    if (handle == 0) return NTE_NO_MEMORY;
    *phHash = handle;
    return 0;
  });
}

BOOL CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags) {
  return RunOperation("CryptHashData", [&]() -> DWORD {
    // Holding the shared_ptr keeps the hash alive until the call returns, even if another thread
    // destroys the handle meanwhile.
    const std::shared_ptr<HashObject> hash = Handles().Find<HashObject>(hHash);
    if (!hash) return ERROR_INVALID_HANDLE;
    if (dwFlags != 0) return NTE_BAD_FLAGS;
    // A null pointer with length 0 is allowed and adds an empty run of bytes.
    if (pbData == nullptr && dwDataLen != 0) return ERROR_INVALID_PARAMETER;
    return hash->Add({pbData, dwDataLen});
  });
}

BOOL CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags) {
  return RunOperation("CryptGetHashParam", [&]() -> DWORD {
    const std::shared_ptr<HashObject> hash = Handles().Find<HashObject>(hHash);
    if (!hash) return ERROR_INVALID_HANDLE;
    if (pdwDataLen == nullptr) return ERROR_INVALID_PARAMETER;
    if (dwFlags != 0) return NTE_BAD_FLAGS;
    // The size is settled before the buffer is looked at, so an unknown parameter fails even in a
    // length query.
    DWORD needed = 0;
    switch (dwParam) {
      case HP_ALGID:
      case HP_HASHSIZE:
        needed = 4;
        break;
      case HP_HASHVAL:
        needed = Md5Hash::kDigestBytes;
        break;
      default:
        return NTE_BAD_TYPE;
    }
    // A length query does not end the hash; only reading the value does.
    if (pbData == nullptr) {
      *pdwDataLen = needed;
      return 0;
    }
    // A short buffer fails before hash->Value() is reached, so the caller can retry with the hash
    // still open. Asking for HP_HASHVAL with *pdwDataLen at 10 sets it to 16 and gives
    // ERROR_MORE_DATA.
    if (*pdwDataLen < needed) {
      *pdwDataLen = needed;
      return ERROR_MORE_DATA;
    }
    if (dwParam == HP_ALGID) {
      PutLittleEndian32(CALG_MD5, pbData);
    } else if (dwParam == HP_HASHSIZE) {
      PutLittleEndian32(Md5Hash::kDigestBytes, pbData);
    } else {
      Outcome<Md5Hash::Digest> digest = hash->Value();
      if (!digest.ok()) return digest.error();
      std::memcpy(pbData, digest.value().data(), needed);
      // The digest may serve as key material (CryptDeriveKey uses it so), hence the local copy is
      // wiped once the caller has its own.
      WipeMemory(digest.value().data(), digest.value().size());
    }
    *pdwDataLen = needed;
    return 0;
  });
}

BOOL CryptDestroyHash(HCRYPTHASH hHash) {
  return RunOperation("CryptDestroyHash",
                      [&]() -> DWORD { return Handles().Remove<HashObject>(hHash) ? 0 : ERROR_INVALID_HANDLE; });
}
