#pragma once
// Wrapping for someone else. As on the platform, a recipient's public key
// comes in through CryptImportKey as a PUBLICKEYBLOB and its handle wraps a
// session key as CryptExportKey's hExpKey. For a run that sends to one
// recipient (SetRecipient), a context that names no provider, as the
// procedures' own do, answers CryptGetUserKey(AT_KEYEXCHANGE) with that
// imported key, so that the unchanged procedures wrap their session key for
// the recipient; the key container setup, which names our provider, always
// sees the user's own pairs. A recipient key that is not fit to wrap a
// session key (RsaPublicKey::FlawForWrapping) wraps nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/cryptoapi/cryptoapi.h"
#include "platform/keys/rsa_public_key.h"

namespace cipherdesk::cryptoapi {

class SessionKey;

// What a handle of an imported public key stands for.
struct PublicKeyObject {
  RsaPublicKey key;
};

// The recipient of the run's encryptions, until set again; nullopt: the
// user's own exchange pair, as always.
void SetRecipient(std::optional<RsaPublicKey> recipient);
[[nodiscard]] std::shared_ptr<const RsaPublicKey> CurrentRecipient();

// True when `blob` says it is a PUBLICKEYBLOB.
[[nodiscard]] bool IsPublicKeyBlob(std::span<const std::uint8_t> blob);

// CryptImportKey of a PUBLICKEYBLOB: a new handle, or the failure.
[[nodiscard]] DWORD ImportPublicKeyBlob(std::span<const std::uint8_t> blob, HCRYPTKEY* phKey);

// The same for a key the caller holds (a context's recipient).
[[nodiscard]] DWORD AddPublicKey(const RsaPublicKey& key, HCRYPTKEY* phKey);

// CryptExportKey of `sessionKey` as a SIMPLEBLOB wrapped under `recipient`,
// with the call's buffer rules.
[[nodiscard]] DWORD ExportForRecipient(const SessionKey& sessionKey, const RsaPublicKey& recipient, BYTE* pbData,
                                       DWORD* pdwDataLen);

}  // namespace cipherdesk::cryptoapi
