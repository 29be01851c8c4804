// CryptExportKey and CryptImportKey for SIMPLEBLOBs (and PUBLICKEYBLOBs,
// recipient_key.h).

#include <span>

#include "platform/cryptoapi/blob_unwrapping.h"
#include "platform/cryptoapi/cryptoapi.h"
#include "platform/cryptoapi/handle_table.h"
#include "platform/cryptoapi/operation.h"
#include "platform/cryptoapi/recipient_key.h"
#include "platform/cryptoapi/simple_blob.h"

using namespace cipherdesk::cryptoapi;

namespace {

// The pair that wraps or unwraps: a pair handle, or NTE_BAD_KEY for 0 and
// session keys, ERROR_INVALID_HANDLE for anything that is not a key.
Outcome<RsaKeyPair> WrappingPair(HCRYPTKEY handle) {
  if (handle == 0) return Failure{NTE_BAD_KEY};
  // The pair is returned by value, so the caller does not depend on the handle staying in the
  // table.
  if (const std::shared_ptr<PairKey> pair = Handles().Find<PairKey>(handle)) return pair->pair;
  // This second lookup only picks the error: a live session key is the wrong kind of key, not a
  // bad handle.
  if (Handles().Find<SessionKey>(handle)) return Failure{NTE_BAD_KEY};
  return Failure{ERROR_INVALID_HANDLE};
}

// The unwrapping key's rules, the keystream's run as the context says.
Rc4KeyRules WithKeystream(Rc4KeyRules rules, ImportedKeystream keystream) {
  // kAsUnwrapped leaves the rules as the unwrapping key set them. Otherwise the context overrides
  // them: a key opened by the exchange pair normally runs its keystream on, but under kRestarted
  // it starts again after a final call.
  if (keystream != ImportedKeystream::kAsUnwrapped)
    rules.restartsAfterFinal = keystream == ImportedKeystream::kRestarted;
  return rules;
}

}  // namespace

BOOL CryptExportKey(HCRYPTKEY hKey, HCRYPTKEY hExpKey, DWORD dwBlobType, DWORD dwFlags, BYTE* pbData,
                    DWORD* pdwDataLen) {
  return RunOperation("CryptExportKey", [&]() -> DWORD {
    const std::shared_ptr<SessionKey> sessionKey = Handles().Find<SessionKey>(hKey);
    // A pair is recognised here but refused only after the parameter checks, so that it gives
    // NTE_BAD_KEY and not ERROR_INVALID_HANDLE.
    const bool isPair = !sessionKey && Handles().Find<PairKey>(hKey) != nullptr;
    if (!sessionKey && !isPair) return ERROR_INVALID_HANDLE;
    if (pdwDataLen == nullptr) return ERROR_INVALID_PARAMETER;
    if (dwBlobType != SIMPLEBLOB) return NTE_BAD_TYPE;
    if (dwFlags != 0) return NTE_BAD_FLAGS;
    if (isPair) return NTE_BAD_KEY;  // a SIMPLEBLOB carries session keys only
    // Public keys must be tried before WrappingPair, which knows only pairs and session keys and
    // would answer ERROR_INVALID_HANDLE for them.
    if (const std::shared_ptr<PublicKeyObject> recipient = Handles().Find<PublicKeyObject>(hExpKey)) {
      return ExportForRecipient(*sessionKey, recipient->key, pbData, pdwDataLen);
    }
    Outcome<RsaKeyPair> wrapping = WrappingPair(hExpKey);
    if (!wrapping.ok()) return wrapping.error();
    // This comes before the length query, so a key that is not exportable does not get a blob size
    // either.
    if (!sessionKey->exportable()) return NTE_BAD_KEY_STATE;

    // The wrapped key is as long as the modulus: under an RSA-3072 pair the blob takes 12 + 384 =
    // 396 bytes.
    const auto blobBytes = static_cast<DWORD>(kSimpleBlobHeaderBytes + wrapping.value().ModulusBytes());
    if (pbData == nullptr) {
      *pdwDataLen = blobBytes;
      return 0;
    }
    if (*pdwDataLen < blobBytes) {
      *pdwDataLen = blobBytes;
      return ERROR_MORE_DATA;
    }
    // PKCS #1 encryption padding is random, so exporting the same key twice gives different blobs
    // of the same length.
    const std::optional<std::vector<std::uint8_t>> wrapped = wrapping.value().EncryptPkcs1(sessionKey->KeyBytes());
    if (!wrapped) return NTE_FAIL;
    WriteSimpleBlob(CALG_RC4, *wrapped, pbData);
    *pdwDataLen = blobBytes;
    return 0;
  });
}

BOOL CryptImportKey(HCRYPTPROV hProv, const BYTE* pbData, DWORD dwDataLen, HCRYPTKEY hPubKey, DWORD dwFlags,
                    HCRYPTKEY* phKey) {
  return RunOperation("CryptImportKey", [&]() -> DWORD {
    const std::shared_ptr<ProviderContext> provider = Handles().Find<ProviderContext>(hProv);
    if (!provider) return ERROR_INVALID_HANDLE;
    if (phKey == nullptr || (pbData == nullptr && dwDataLen != 0)) return ERROR_INVALID_PARAMETER;
    if ((dwFlags & ~CRYPT_EXPORTABLE) != 0) return NTE_BAD_FLAGS;
    const std::span<const std::uint8_t> blob(pbData, dwDataLen);
    // A public key blob that comes with a nonzero hPubKey is not taken here; it goes on to the
    // SIMPLEBLOB header check.
    if (IsPublicKeyBlob(blob) && hPubKey == 0) return ImportPublicKeyBlob(blob, phKey);
    if (const DWORD error = CheckSimpleBlobHeader(blob); error != 0) return error;

    // The initial value only gives the variable a state; both branches below either assign it or
    // return.
    Outcome<UnwrappedKey> unwrapped = Failure{NTE_BAD_KEY};
    if (hPubKey == 0) {
      // Searching for a key needs an open container. The branch with an explicit pair does not
      // read provider->opened, so it does without one.
      if (!provider->opened) return NTE_BAD_KEYSET;
      unwrapped = UnwrapSimpleBlob(*provider->opened, blob);
    } else {
      Outcome<RsaKeyPair> pair = WrappingPair(hPubKey);
      if (!pair.ok()) return pair.error();
      unwrapped = UnwrapWithPair(pair.value(), blob);
    }
    if (!unwrapped.ok()) return unwrapped.error();
    // Whether the new key may be exported again depends on this call's flag alone, not on anything
    // in the blob.
    std::shared_ptr<SessionKey> sessionKey =
        SessionKey::Create(unwrapped.value().key, (dwFlags & CRYPT_EXPORTABLE) != 0,
                           WithKeystream(unwrapped.value().rules, provider->importedKeystream));
    if (!sessionKey) return NTE_FAIL;
    const HCRYPTKEY handle = Handles().Add(std::move(sessionKey));
    if (handle == 0) return NTE_NO_MEMORY;
    *phKey = handle;
    return 0;
  });
}
