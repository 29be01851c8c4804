// FileDecrypt and StringDecrypt on arbitrary bytes, with and without a
// password. Whatever the input, they must neither crash nor write past the
// output buffer, and a success must have stored a terminated text.
//
// The first input byte picks the variant; the rest is the encrypted data.
// The key container is planted from fuzz/keys before the first input, so
// the samples in fuzz/corpus/decrypt (made under those keys, with the
// password "password") decrypt, and mutations start from real data.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "crypto/cipher_procedures.h"
#include "platform/cryptoapi/store_location.h"
#include "platform/toolkit/errors.h"
#include "text/hex_codec.h"

namespace {

// Renders each message as the window would, and shows nothing.
class SilentMessageBox final : public cipherdesk::ProcedureMessages {
 public:
  void Show(const cipherdesk::messages::Message& message) override { (void)cipherdesk::messages::Render(message); }
};

SilentMessageBox box;
cipherdesk::CipherProcedures procedures(box);
std::string sourcePath;
std::string destinationPath;

// The fixed pairs, as the provider would have stored them.
void PlantKeys(const std::string& dataHome) {
  namespace fs = std::filesystem;
  const fs::path container = fs::path(dataHome) / "cipherdesk" / "keys" /
                             cipherdesk::cryptoapi::DefaultContainerName();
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
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // scripts/fuzz.sh points HOME and XDG_DATA_HOME at a folder of its own.
  PlantKeys(std::getenv("XDG_DATA_HOME"));
  procedures.InitUser();
  const std::string folder = std::string(std::getenv("XDG_DATA_HOME")) + "/fuzz-" + std::to_string(::getpid());
  ::mkdir(folder.c_str(), 0700);
  sourcePath = folder + "/source";
  destinationPath = folder + "/destination";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const ByteString encrypted(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* password = (selector & 1) != 0 ? "password" : nullptr;

  if ((selector & 2) != 0) {
    std::ofstream(sourcePath, std::ios::binary | std::ios::trunc) << encrypted;
    try {
      (void)procedures.FileDecrypt(sourcePath.c_str(), destinationPath.c_str(), password);
    } catch (const Exception&) {
      std::abort();  // both files are there to be opened
    }
    return 0;
  }

  // As hex text, or (to reach the conversion errors) the raw bytes themselves.
  const ByteString hexText = (selector & 4) != 0 ? encrypted : cipherdesk::BytesToHex(encrypted);
  constexpr std::size_t kGuard = 64;
  const std::size_t capacity = 1 + selector % 64;
  std::vector<char> output(capacity + kGuard, '\x5A');
  bool stored = false;
  try {
    stored = procedures.StringDecrypt(hexText.c_str(), std::span<char>(output.data(), capacity), password);
  } catch (const EConvertError&) {
  }
  for (std::size_t i = capacity; i < output.size(); ++i) {
    if (output[i] != '\x5A') std::abort();
  }
  if (stored && std::memchr(output.data(), '\0', capacity) == nullptr) std::abort();
  return 0;
}
