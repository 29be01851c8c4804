#include "platform/cryptoapi/recipient_key.h"

#include <mutex>

#include "platform/cryptoapi/handle_table.h"
#include "platform/cryptoapi/simple_blob.h"

namespace cipherdesk::cryptoapi {
namespace {

std::mutex recipientMutex;
std::shared_ptr<const RsaPublicKey> recipient;

}  // namespace

void SetRecipient(std::optional<RsaPublicKey> key) {
  std::lock_guard lock(recipientMutex);
  recipient = key ? std::make_shared<const RsaPublicKey>(std::move(*key)) : nullptr;
}

std::shared_ptr<const RsaPublicKey> CurrentRecipient() {
  std::lock_guard lock(recipientMutex);
  return recipient;
}

bool IsPublicKeyBlob(std::span<const std::uint8_t> blob) { return !blob.empty() && blob[0] == 0x06; }

DWORD AddPublicKey(const RsaPublicKey& key, HCRYPTKEY* phKey) {
  const HCRYPTKEY handle = Handles().Add(std::make_shared<PublicKeyObject>(PublicKeyObject{key}));
  if (handle == 0) return NTE_NO_MEMORY;
  *phKey = handle;
  return 0;
}

DWORD ImportPublicKeyBlob(std::span<const std::uint8_t> blob, HCRYPTKEY* phKey) {
  // The header as the platform checks it: version 2, an RSA key-exchange key.
  if (blob.size() < 8) return NTE_BAD_LEN;
  if (blob[1] != CUR_BLOB_VERSION) return NTE_BAD_VER;
  const ALG_ID algorithm = ALG_ID{blob[4]} | ALG_ID{blob[5]} << 8 | ALG_ID{blob[6]} << 16 | ALG_ID{blob[7]} << 24;
  if (algorithm != CALG_RSA_KEYX) return NTE_BAD_ALGID;
  const std::optional<RsaPublicKey> key = RsaPublicKey::FromPublicKeyBlob(blob);
  if (!key) return NTE_BAD_DATA;
  return AddPublicKey(*key, phKey);
}

DWORD ExportForRecipient(const SessionKey& sessionKey, const RsaPublicKey& key, BYTE* pbData, DWORD* pdwDataLen) {
  if (key.FlawForWrapping() != WrappingFlaw::kNone) return NTE_BAD_KEY;
  if (!sessionKey.exportable()) return NTE_BAD_KEY_STATE;
  const auto blobBytes = static_cast<DWORD>(kSimpleBlobHeaderBytes + key.ModulusBytes());
  if (pbData == nullptr) {
    *pdwDataLen = blobBytes;
    return 0;
  }
  if (*pdwDataLen < blobBytes) {
    *pdwDataLen = blobBytes;
    return ERROR_MORE_DATA;
  }
  const std::optional<std::vector<std::uint8_t>> wrapped = key.EncryptPkcs1(sessionKey.KeyBytes());
  if (!wrapped) return NTE_FAIL;
  WriteSimpleBlob(CALG_RC4, *wrapped, pbData);
  *pdwDataLen = blobBytes;
  return 0;
}

}  // namespace cipherdesk::cryptoapi
