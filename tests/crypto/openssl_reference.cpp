#include "tests/crypto/openssl_reference.h"

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "tests/support/quoted.h"

namespace cipherdesk::testing::openssl {
namespace {

// A scratch folder for the command's input and output files, removed on
// every way out.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cipherdesk-openssl-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  [[nodiscard]] std::filesystem::path operator/(const char* name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Run(const std::string& command) {
  const int status = std::system((command + " 2>/dev/null").c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("command failed: " + command);
  }
}

constexpr const char* kRc4Providers = " -provider legacy -provider default";
constexpr std::size_t kLengthBytes = 4;
constexpr std::size_t kBlobHeaderBytes = 12;

// N, the key blob's length, from the first four bytes (little-endian).
std::uint32_t KeyBlobLength(const std::string& keyHeaderData) {
  if (keyHeaderData.size() < kLengthBytes) throw std::invalid_argument("no key header");
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < kLengthBytes; ++i) {
    length |= std::uint32_t{static_cast<std::uint8_t>(keyHeaderData[i])} << (8 * i);
  }
  if (length < kBlobHeaderBytes || keyHeaderData.size() < kLengthBytes + length) {
    throw std::invalid_argument("short key header");
  }
  return length;
}

}  // namespace

std::string LowerHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::string UpperHex(const std::string& bytes) {
  std::string hex = LowerHex(bytes);
  for (char& c : hex) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return hex;
}

std::string FromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex length");
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

std::string Md5Hex(const std::string& data) {
  ScratchFolder scratch;
  Write(scratch / "in", data);
  Run("openssl dgst -md5 -binary -out " + Quoted(scratch / "out") + " " + Quoted(scratch / "in"));
  return LowerHex(Read(scratch / "out"));
}

std::string Rc4(const std::string& keyHex, const std::string& data) {
  ScratchFolder scratch;
  Write(scratch / "in", data);
  Run("openssl enc -rc4 -K " + keyHex + " -nosalt" + kRc4Providers + " -in " + Quoted(scratch / "in") + " -out " +
      Quoted(scratch / "out"));
  return Read(scratch / "out");
}

std::string RsaPkcs1Decrypt(const std::filesystem::path& privateKeyPem, const std::string& ciphertext) {
  ScratchFolder scratch;
  Write(scratch / "in", ciphertext);
  Run("openssl pkeyutl -decrypt -inkey " + Quoted(privateKeyPem) + " -pkeyopt rsa_padding_mode:pkcs1 -in " +
      Quoted(scratch / "in") + " -out " + Quoted(scratch / "out"));
  return Read(scratch / "out");
}

std::string RsaPkcs1Encrypt(const std::filesystem::path& keyPem, const std::string& message) {
  ScratchFolder scratch;
  Write(scratch / "in", message);
  Run("openssl pkeyutl -encrypt -inkey " + Quoted(keyPem) + " -pkeyopt rsa_padding_mode:pkcs1 -in " +
      Quoted(scratch / "in") + " -out " + Quoted(scratch / "out"));
  return Read(scratch / "out");
}

std::string MakeKeyHeaderData(const std::string& plain, const std::string& sessionKey,
                              const std::filesystem::path& exchangePem) {
  const std::string wrapped = RsaPkcs1Encrypt(exchangePem, sessionKey);
  // bType SIMPLEBLOB, bVersion 2, reserved, CALG_RC4, then CALG_RSA_KEYX.
  const std::string blobHeader("\x01\x02\x00\x00\x01\x68\x00\x00\x00\xA4\x00\x00", kBlobHeaderBytes);
  const std::string blob = blobHeader + std::string(wrapped.rbegin(), wrapped.rend());
  std::string length;
  for (std::size_t i = 0; i < kLengthBytes; ++i) length += static_cast<char>((blob.size() >> (8 * i)) & 0xFF);
  return length + blob + Rc4(LowerHex(sessionKey), plain);
}

std::string UnwrapSessionKey(const std::string& keyHeaderData, const std::filesystem::path& exchangePem) {
  const std::uint32_t blobLength = KeyBlobLength(keyHeaderData);
  const std::string wrapped = keyHeaderData.substr(kLengthBytes + kBlobHeaderBytes, blobLength - kBlobHeaderBytes);
  return RsaPkcs1Decrypt(exchangePem, std::string(wrapped.rbegin(), wrapped.rend()));
}

std::string DecryptKeyHeaderData(const std::string& keyHeaderData, const std::filesystem::path& exchangePem) {
  const std::string key = UnwrapSessionKey(keyHeaderData, exchangePem);
  return Rc4(LowerHex(key), keyHeaderData.substr(kLengthBytes + KeyBlobLength(keyHeaderData)));
}

}  // namespace cipherdesk::testing::openssl
