#include "tests/platform/cryptoapi/provider_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace cipherdesk::cryptoapi::test {

Bytes FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex length");
  Bytes bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t byte : bytes) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0xF]);
  }
  return hex;
}

Bytes ToBytes(std::string_view text) { return {text.begin(), text.end()}; }

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

Bytes OpensslRc4Keystream(std::span<const std::uint8_t> key, std::size_t count,
                          const std::filesystem::path& workFolder) {
  const auto zeros = workFolder / "rc4-zeros.bin";
  const auto out = workFolder / "rc4-out.bin";
  testing::WriteFile(zeros, std::string(count, '\0'));
  const bool ran = Shell("openssl enc -rc4 -provider legacy -provider default -nosalt -K " + ToHex(key) + " -in '" +
                         zeros.string() + "' -out '" + out.string() + "'");
  if (!ran) throw std::runtime_error("openssl enc -rc4 failed");
  return ToBytes(testing::ReadFile(out));
}

Bytes Keystream(HCRYPTKEY key, std::size_t count) {
  Bytes data(count, 0);
  DWORD length = static_cast<DWORD>(count);
  if (!CryptEncrypt(key, 0, TRUE, 0, data.data(), &length, length)) {
    ADD_FAILURE() << "CryptEncrypt failed: " << std::hex << GetLastError();
  }
  return data;
}

Bytes SimpleBlobAround(std::span<const std::uint8_t> bigEndianCiphertext) {
  static constexpr std::uint8_t kHeader[] = {0x01, 0x02, 0x00, 0x00,   // SIMPLEBLOB, version 2, reserved
                                             0x01, 0x68, 0x00, 0x00,   // CALG_RC4
                                             0x00, 0xA4, 0x00, 0x00};  // CALG_RSA_KEYX
  Bytes blob(sizeof kHeader + bigEndianCiphertext.size());
  std::copy(std::begin(kHeader), std::end(kHeader), blob.begin());
  std::reverse_copy(bigEndianCiphertext.begin(), bigEndianCiphertext.end(), blob.begin() + sizeof kHeader);
  return blob;
}

Bytes WrapKey(const RsaKeyPair& pair, std::span<const std::uint8_t> key) {
  auto ciphertext = pair.EncryptPkcs1(key);
  if (!ciphertext) throw std::runtime_error("EncryptPkcs1 failed");
  return *ciphertext;
}

RsaKeyPair CachedPair(testing::KeyKind kind, unsigned variant) {
  auto pair = RsaKeyPair::FromPem(testing::ReadFile(testing::CachedPairPem(kind, variant)));
  if (!pair) throw std::runtime_error("cached pair unreadable");
  return *pair;
}

void ProviderTest::SetUp() { testing::PlantKeyContainer(home_.KeyStore(), kContainer); }

HCRYPTPROV ProviderTest::Acquire(const char* container) {
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextA(&provider, container, nullptr, PROV_RSA_FULL, 0)) {
    ADD_FAILURE() << "CryptAcquireContextA failed: " << std::hex << GetLastError();
  }
  return provider;
}

HCRYPTKEY ProviderTest::UserKey(HCRYPTPROV provider, DWORD whichPair) {
  HCRYPTKEY key = 0;
  if (!CryptGetUserKey(provider, whichPair, &key)) {
    ADD_FAILURE() << "CryptGetUserKey failed: " << std::hex << GetLastError();
  }
  return key;
}

HCRYPTKEY ProviderTest::Import(HCRYPTPROV provider, std::span<const std::uint8_t> blob, DWORD flags) {
  HCRYPTKEY key = 0;
  if (!CryptImportKey(provider, blob.data(), static_cast<DWORD>(blob.size()), 0, flags, &key)) {
    ADD_FAILURE() << "CryptImportKey failed: " << std::hex << GetLastError();
  }
  return key;
}

HCRYPTKEY ProviderTest::NewSessionKey(HCRYPTPROV provider, DWORD flags) {
  HCRYPTKEY key = 0;
  if (!CryptGenKey(provider, CALG_RC4, flags, &key)) {
    ADD_FAILURE() << "CryptGenKey(CALG_RC4) failed: " << std::hex << GetLastError();
  }
  return key;
}

Bytes ProviderTest::Export(HCRYPTKEY key, HCRYPTKEY wrappingKey) {
  DWORD length = 0;
  if (!CryptExportKey(key, wrappingKey, SIMPLEBLOB, 0, nullptr, &length)) {
    ADD_FAILURE() << "CryptExportKey (length) failed: " << std::hex << GetLastError();
    return {};
  }
  Bytes blob(length);
  if (!CryptExportKey(key, wrappingKey, SIMPLEBLOB, 0, blob.data(), &length)) {
    ADD_FAILURE() << "CryptExportKey failed: " << std::hex << GetLastError();
    return {};
  }
  blob.resize(length);
  return blob;
}

}  // namespace cipherdesk::cryptoapi::test
