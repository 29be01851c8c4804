#pragma once
// What the provider's handles stand for. Each object carries everything it
// needs, so releasing a context leaves the keys and hashes made from it
// working.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "platform/cryptoapi/key_store.h"
#include "platform/cryptoapi/md5_hash.h"
#include "platform/cryptoapi/outcome.h"
#include "platform/cryptoapi/rc4_stream.h"
#include "platform/cryptoapi/rsa_key.h"

namespace cipherdesk::cryptoapi {

struct ProviderContext {
  ContainerLocation container;
};

// An RC4 session key and its running keystream.
class SessionKey {
 public:
  static constexpr std::size_t kMaxKeyBytes = 16;

  // Null if the key is longer than kMaxKeyBytes or RC4 cannot be set up.
  [[nodiscard]] static std::shared_ptr<SessionKey> Create(std::span<const std::uint8_t> key, bool exportable);

  SessionKey(Rc4Stream stream, std::span<const std::uint8_t> key, bool exportable);
  ~SessionKey();
  SessionKey(const SessionKey&) = delete;
  SessionKey& operator=(const SessionKey&) = delete;

  [[nodiscard]] std::span<const std::uint8_t> KeyBytes() const { return {key_.data(), keySize_}; }
  [[nodiscard]] bool exportable() const { return exportable_; }

  // Enciphers or deciphers in place, going on where the last call stopped.
  [[nodiscard]] bool Apply(std::span<std::uint8_t> data) {
    std::lock_guard lock(mutex_);
    return stream_.Apply(data);
  }

 private:
  std::mutex mutex_;
  Rc4Stream stream_;
  std::array<std::uint8_t, kMaxKeyBytes> key_{};
  std::size_t keySize_ = 0;
  bool exportable_ = false;
};

// One of the container's RSA pairs.
struct PairKey {
  PairKind kind;
  RsaKeyPair pair;
};

class HashObject {
 public:
  explicit HashObject(Md5Hash md5) : md5_(std::move(md5)) {}
  // The value is the password form's key material: wiped like a key.
  ~HashObject();
  HashObject(const HashObject&) = delete;
  HashObject& operator=(const HashObject&) = delete;

  // NTE_BAD_HASH_STATE once the value has been taken.
  [[nodiscard]] DWORD Add(std::span<const std::uint8_t> data);
  // The digest; from now on no more data is taken.
  [[nodiscard]] Outcome<Md5Hash::Digest> Value();

 private:
  std::mutex mutex_;
  Md5Hash md5_;
  std::optional<Md5Hash::Digest> value_;
};

}  // namespace cipherdesk::cryptoapi
