// CryptAcquireContextA, CryptReleaseContext, CryptGetProvParam.

#include <cstring>
#include <string>

#include "platform/cryptoapi/cryptoapi.h"
#include "platform/cryptoapi/handle_table.h"
#include "platform/cryptoapi/operation.h"
#include "platform/cryptoapi/provider_names.h"
#include "platform/cryptoapi/provider_objects.h"
#include "platform/cryptoapi/recipient_key.h"
#include "platform/keys/openssl_backend.h"
#include "platform/keys/store_location.h"

using namespace cipherdesk::cryptoapi;

BOOL CryptAcquireContextA(HCRYPTPROV* phProv, const char* szContainer, const char* szProvider, DWORD dwProvType,
                          DWORD dwFlags) {
  return RunOperation("CryptAcquireContextA", [&]() -> DWORD {
    if (phProv == nullptr) return ERROR_INVALID_PARAMETER;
    if (dwFlags != 0 && dwFlags != CRYPT_NEWKEYSET && dwFlags != CRYPT_VERIFYCONTEXT) return NTE_BAD_FLAGS;
    if (dwProvType != PROV_RSA_FULL) return NTE_PROV_TYPE_NOT_DEF;
    const std::optional<Rc4KeyRules> named = Rc4RulesOfProvider(szProvider);
    if (!named) return NTE_KEYSET_NOT_DEF;
    if (Backend() == nullptr) return NTE_PROVIDER_DLL_FAIL;
    const Rc4KeyRules rules = *named;
    std::shared_ptr<const RsaPublicKey> recipient = szProvider == nullptr ? CurrentRecipient() : nullptr;
    if (dwFlags == CRYPT_VERIFYCONTEXT) {
      // No container is named, looked at or made: hashes and derived keys
      // need none.
      if (szContainer != nullptr) return NTE_BAD_FLAGS;
      const HCRYPTPROV handle =
          Handles().Add(std::make_shared<ProviderContext>(ProviderContext{{},
                                                                          nullptr,
                                                                          rules,
                                                                          std::move(recipient),
                                                                          ImportedKeystream::kAsUnwrapped,
                                                                          std::make_unique<PairsAhead>(),
                                                                          {}}));
      if (handle == 0) return NTE_NO_MEMORY;
      *phProv = handle;
      return 0;
    }

    // strnlen: a name one byte over the limit is as bad as any longer one.
    // No login name, no default container: never one under a stand-in name.
    std::optional<std::string> name =
        szContainer != nullptr ? std::string(szContainer, ::strnlen(szContainer, 256)) : DefaultContainerName();
    if (!name) return NTE_KEYSET_NOT_DEF;
    if (!IsSafeContainerName(*name)) return NTE_BAD_KEYSET_PARAM;
    std::optional<std::string> dataHome = ResolveDataHome();
    if (!dataHome) return NTE_FAIL;

    ContainerLocation container{std::move(*dataHome), std::move(*name)};
    if (dwFlags == CRYPT_NEWKEYSET) {
      if (const DWORD error = CreateContainer(container); error != 0) return error;
    }
    Outcome<std::shared_ptr<const OpenedContainer>> opened = OpenContainer(container);
    if (!opened.ok()) return opened.error();
    auto context = std::make_shared<ProviderContext>(ProviderContext{
        std::move(container), std::move(opened.value()), rules, std::move(recipient), ImportedKeystream::kAsUnwrapped,
        std::make_unique<PairsAhead>(), cipherdesk::kernel::UniqueFd()});
    if (dwFlags == CRYPT_NEWKEYSET) {
      // A new container holds no pairs: both are made from now on, while the
      // caller says it has made the container.
      context->pairsAhead->Start(PairKind::Signature);
      context->pairsAhead->Start(PairKind::Exchange);
    }
    const HCRYPTPROV handle = Handles().Add(std::move(context));
    if (handle == 0) return NTE_NO_MEMORY;
    *phProv = handle;
    return 0;
  });
}

BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) {
  return RunOperation("CryptReleaseContext", [&]() -> DWORD {
    if (dwFlags != 0) return NTE_BAD_FLAGS;
    return Handles().Remove<ProviderContext>(hProv) ? 0 : ERROR_INVALID_HANDLE;
  });
}

BOOL CryptGetProvParam(HCRYPTPROV hProv, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags) {
  return RunOperation("CryptGetProvParam", [&]() -> DWORD {
    const std::shared_ptr<ProviderContext> provider = Handles().Find<ProviderContext>(hProv);
    if (!provider) return ERROR_INVALID_HANDLE;
    if (pdwDataLen == nullptr) return ERROR_INVALID_PARAMETER;
    if (dwFlags != 0) return NTE_BAD_FLAGS;
    if (dwParam != PP_CONTAINER) return NTE_BAD_TYPE;

    if (!provider->opened) return NTE_BAD_KEYSET;
    const std::string& name = provider->container.name;
    const auto needed = static_cast<DWORD>(name.size() + 1);  // with the NUL
    if (pbData == nullptr) {
      *pdwDataLen = needed;
      return 0;
    }
    if (*pdwDataLen < needed) {
      *pdwDataLen = needed;
      return ERROR_MORE_DATA;
    }
    std::memcpy(pbData, name.c_str(), needed);
    *pdwDataLen = needed;
    return 0;
  });
}

BOOL CryptSetProvParam(HCRYPTPROV hProv, DWORD dwParam, const BYTE* pbData, DWORD dwFlags) {
  return RunOperation("CryptSetProvParam", [&]() -> DWORD {
    const std::shared_ptr<ProviderContext> provider = Handles().Find<ProviderContext>(hProv);
    if (!provider) return ERROR_INVALID_HANDLE;
    if (dwFlags != 0) return NTE_BAD_FLAGS;
    if (dwParam != PP_KEYSTREAM_RULES) return NTE_BAD_TYPE;
    if (pbData == nullptr) return ERROR_INVALID_PARAMETER;
    KeystreamRules rules;
    std::memcpy(&rules, pbData, sizeof rules);
    const bool knownImport = rules.imported == ImportedKeystream::kAsUnwrapped ||
                             rules.imported == ImportedKeystream::kContinuous ||
                             rules.imported == ImportedKeystream::kRestarted;
    if (!knownImport || rules.made.keyBytes == 0 ||
        rules.made.keyBytes + rules.made.saltBytes > SessionKey::kMaxKeyBytes) {
      return NTE_BAD_DATA;
    }
    provider->rc4Rules = rules.made;
    provider->importedKeystream = rules.imported;
    return 0;
  });
}
