// Key container setup: create the user's default container and its two key
// pairs where they are missing, and say so.

#include "crypto/cipher_procedures.h"
#include "crypto/messages.h"
#include "platform/cryptoapi/cryptoapi.h"

namespace cipherdesk {

using messages::Id;

namespace {

constexpr std::size_t kNameBufferSize = 100;

}  // namespace

void CipherProcedures::InitUser() {
  HCRYPTPROV hProv = 0;
  HCRYPTKEY hKey = 0;
  char name[kNameBufferSize] = {};
  DWORD nameLength = kNameBufferSize;

  if (!CryptAcquireContextA(&hProv, nullptr, MS_DEF_PROV_A, PROV_RSA_FULL, 0)) {
    if (CryptAcquireContextA(&hProv, nullptr, MS_DEF_PROV_A, PROV_RSA_FULL, CRYPT_NEWKEYSET)) {
      if (!CryptGetProvParam(hProv, PP_CONTAINER, reinterpret_cast<BYTE*>(name), &nameLength, 0)) {
        name[0] = '\0';
      }
      name[kNameBufferSize - 1] = '\0';
      Show({Id::kSetupContainerCreated, ByteString(name)});
    } else if (GetLastError() != NTE_EXISTS ||
               !CryptAcquireContextA(&hProv, nullptr, MS_DEF_PROV_A, PROV_RSA_FULL, 0)) {
      // NTE_EXISTS: another process made the container between our two
      // attempts (two first uses at once). Its container is ours as well, so
      // we open it and see to the pairs; anything else is a real failure.
      Show({Id::kSetupContainerFailed});
      return;
    }
  }

  // The two steps differ only in the pair and their messages.
  struct PairStep {
    DWORD keySpec;
    Id creating;
    Id lookupFailed;
    Id generateFailed;
  };
  static constexpr PairStep kSteps[] = {
      {AT_SIGNATURE, Id::kSetupSignatureCreating, Id::kSetupSignatureLookup, Id::kSetupSignatureGenerate},
      {AT_KEYEXCHANGE, Id::kSetupExchangeCreating, Id::kSetupExchangeLookup, Id::kSetupExchangeGenerate},
  };

  for (const PairStep& step : kSteps) {
    if (CryptGetUserKey(hProv, step.keySpec, &hKey)) {
      CryptDestroyKey(hKey);
      hKey = 0;
      continue;
    }
    const DWORD error = GetLastError();
    if (error != NTE_NO_KEY) {
      Show({step.lookupFailed, error});
      CryptReleaseContext(hProv, 0);
      return;
    }
    Show({step.creating});
    if (!CryptGenKey(hProv, step.keySpec, 0, &hKey)) {
      Show({step.generateFailed, GetLastError()});
      CryptReleaseContext(hProv, 0);
      return;
    }
    CryptDestroyKey(hKey);
    hKey = 0;
  }

  CryptReleaseContext(hProv, 0);
}

bool KeyContainerReady() {
  HCRYPTPROV hProv = 0;
  if (!CryptAcquireContextA(&hProv, nullptr, nullptr, PROV_RSA_FULL, 0)) return false;
  bool ready = true;
  for (DWORD keySpec : {AT_SIGNATURE, AT_KEYEXCHANGE}) {
    HCRYPTKEY hKey = 0;
    if (!CryptGetUserKey(hProv, keySpec, &hKey)) {
      ready = false;
      break;
    }
    CryptDestroyKey(hKey);
  }
  CryptReleaseContext(hProv, 0);
  return ready;
}

}  // namespace cipherdesk
