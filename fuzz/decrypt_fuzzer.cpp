// The whole decryption procedure on arbitrary bytes, in its text variant:
// the hex conversion, the key container setup, the provider, the key header
// and its unwrapping by the container's pair or a decrypt-only key, the chunk
// loop and the output buffer. Whatever the input, it must neither crash nor
// write past the output buffer, and a success must have stored a terminated
// text. The text variant runs every step the file variant runs, on a string
// stream instead of files, so that thousands of inputs go through a second.
//
// The first input byte picks the variant; the rest is the encrypted data.
//   bit 0: with the password "password" (else the key-header form)
//   bit 1: a context that names no provider answers as the platform's
//          default provider does (bit 3: as its Base provider), as
//          `--compat` makes it; it changes only the password mode
//   bit 2: the data is taken as the hex text itself, to reach the
//          conversion's errors (else its hex text is made from it)
//   bits 0-5: the output buffer's capacity, 1 to 64 bytes
// The key container is planted before the first input: the pairs from
// fuzz/keys, under which the samples in fuzz/corpus/decrypt were made (with
// the password "password"), and the platform's 512-bit exchange key as a
// decrypt-only key, under which the samples taken from the platform's own
// data were made. Mutations start from real data of both kinds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/cipher_procedures.h"
#include "crypto/procedure_messages.h"
#include "platform/cryptoapi/provider_names.h"
#include "platform/keys/key_store.h"
#include "platform/keys/rsa_key.h"
#include "platform/keys/store_location.h"
#include "platform/toolkit/errors.h"
#include "text/hex_codec.h"

namespace {

namespace cryptoapi = cipherdesk::cryptoapi;

class SilentMessages final : public cipherdesk::ProcedureMessages {
 public:
  void Show(const cipherdesk::messages::Message&) override {}
};

SilentMessages messages;
// The procedures as each provider answers them: ours, and as the platform's
// default and Base providers do.
cipherdesk::ProcedureChoices NamingProvider(const char* provider) {
  cipherdesk::ProcedureChoices choices;
  choices.provider = provider;
  return choices;
}
cipherdesk::CipherProcedures procedures(messages);
cipherdesk::CipherProcedures asPlatformDefault(messages, NamingProvider(cryptoapi::kPlatformDefaultProvider));
cipherdesk::CipherProcedures asPlatformBase(messages, NamingProvider(cryptoapi::kPlatformBaseProvider));

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The fixed pairs, as the provider would have stored them, and the
// platform's key through the store's own writer.
void PlantKeys(const std::string& dataHome) {
  namespace fs = std::filesystem;
  // The fuzzer runs as a user the system knows.
  const cryptoapi::ContainerLocation location{dataHome, cryptoapi::DefaultContainerName().value_or("fuzz")};
  const fs::path container = cryptoapi::ContainerFolderPath(location);
  std::error_code error;
  fs::create_directories(container, error);
  for (const fs::path& folder : {container.parent_path().parent_path(), container.parent_path(), container}) {
    fs::permissions(folder, fs::perms::owner_all, error);
  }
  for (const char* name : {"signature.pem", "exchange.pem"}) {
    const fs::path target = container / name;
    if (fs::exists(target)) continue;
    fs::copy_file(fs::path(CIPHERDESK_FUZZ_KEYS) / name, target, error);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, error);
  }
  const std::optional<cryptoapi::RsaKeyPair> platformKey =
      cryptoapi::RsaKeyPair::FromPem(ReadWhole(fs::path(CIPHERDESK_FUZZ_KEYS) / "platform-exchange.pem"), nullptr,
                                     cryptoapi::RsaKeyPair::kMinDecryptOnlyBits);
  if (!platformKey) std::abort();
  const DWORD added = cryptoapi::AddDecryptOnlyKey(location, *platformKey);
  if (added != 0 && added != NTE_EXISTS) std::abort();
}

cipherdesk::CipherProcedures& ProceduresOf(std::uint8_t selector) {
  if ((selector & 2) == 0) return procedures;
  return (selector & 8) != 0 ? asPlatformBase : asPlatformDefault;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // scripts/fuzz.sh points HOME and XDG_DATA_HOME at a folder of its own.
  PlantKeys(std::getenv("XDG_DATA_HOME"));
  procedures.InitUser();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const char* password = (selector & 1) != 0 ? "password" : nullptr;

  // As hex text, or (to reach the conversion errors) the raw bytes themselves.
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const ByteString hexText = (selector & 4) != 0 ? ByteString(bytes) : cipherdesk::BytesToHex(bytes);
  constexpr std::size_t kGuard = 64;
  const std::size_t capacity = 1 + selector % 64;
  std::vector<char> output(capacity + kGuard, '\x5A');
  bool stored = false;
  try {
    stored = ProceduresOf(selector).StringDecrypt(hexText.c_str(), std::span<char>(output.data(), capacity), password);
  } catch (const EConvertError&) {
  }
  for (std::size_t i = capacity; i < output.size(); ++i) {
    if (output[i] != '\x5A') std::abort();
  }
  if (stored && std::memchr(output.data(), '\0', capacity) == nullptr) std::abort();
  return 0;
}
