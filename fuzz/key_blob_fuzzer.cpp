// CryptImportKey on arbitrary key blobs: the SIMPLEBLOB header checks, the
// length check against the unwrapping key and the PKCS #1 v1.5 unwrapping.
// The unwrapping pair is a 512-bit one made once in memory, so that inputs
// that get through the checks reach the padding checks at thousands a second
// rather than paying for a 3072-bit private-key operation each.
//
// Whatever the input, the import either fails with an error number or gives
// a session key of 5 to 16 bytes that enciphers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "platform/cryptoapi/cryptoapi.h"
#include "platform/cryptoapi/handle_table.h"
#include "platform/cryptoapi/provider_objects.h"
#include "platform/keys/rsa_key.h"

using namespace cipherdesk::cryptoapi;

namespace {

HCRYPTPROV provider = 0;
HCRYPTKEY unwrapping = 0;

// The pair is new in every run, so no stored sample can unwrap under it: one
// blob that does is exported into the corpus folder (the first argument that
// names a folder), for the fuzzer to mutate from.
void SeedCorpus(int argc, char** argv) {
  HCRYPTKEY session = 0;
  if (!CryptGenKey(provider, CALG_RC4, CRYPT_EXPORTABLE, &session)) std::abort();
  DWORD length = 0;
  if (!CryptExportKey(session, unwrapping, SIMPLEBLOB, 0, nullptr, &length)) std::abort();
  std::vector<BYTE> blob(length);
  if (!CryptExportKey(session, unwrapping, SIMPLEBLOB, 0, blob.data(), &length)) std::abort();
  CryptDestroyKey(session);
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    if (argv[i][0] == '-' || !std::filesystem::is_directory(argv[i], error)) continue;
    std::ofstream(std::filesystem::path(argv[i]) / "exported-blob", std::ios::binary)
        .write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(length));
    return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // scripts/fuzz.sh points HOME and XDG_DATA_HOME at a folder of its own.
  if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, 0) &&
      !CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET)) {
    std::abort();
  }
  std::optional<RsaKeyPair> pair = RsaKeyPair::Generate(512);
  if (!pair) std::abort();
  unwrapping = Handles().Add(std::make_shared<PairKey>(PairKey{PairKind::Exchange, std::move(*pair)}));
  if (unwrapping == 0) std::abort();
  SeedCorpus(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HCRYPTKEY key = 0;
  if (!CryptImportKey(provider, data, static_cast<DWORD>(size), unwrapping, 0, &key)) {
    if (GetLastError() == 0 || key != 0) std::abort();
    return 0;
  }
  BYTE probe[16] = {};
  DWORD length = sizeof probe;
  if (!CryptEncrypt(key, 0, TRUE, 0, probe, &length, sizeof probe) || length != sizeof probe) std::abort();
  CryptDestroyKey(key);
  return 0;
}
