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
#include <variant>

#include "platform/cryptoapi/key_rules.h"
#include "platform/cryptoapi/md5_hash.h"
#include "platform/cryptoapi/rc4_stream.h"
#include "platform/cryptoapi/restarting_rc4.h"
#include "platform/keys/key_store.h"
#include "platform/keys/outcome.h"
#include "platform/keys/pairs_ahead.h"
#include "platform/keys/rsa_key.h"
#include "platform/keys/rsa_public_key.h"

namespace cipherdesk::cryptoapi {

struct ProviderContext {
  ContainerLocation container;
  // Checked and opened when the context was acquired; null for a verify
  // context (CRYPT_VERIFYCONTEXT), which has no container.
  std::shared_ptr<const OpenedContainer> opened;
  Rc4KeyRules rc4Rules;  // for the session keys it generates and derives
  // The run's recipient (recipient_key.h), for a context that names no
  // provider; null: the user's own exchange pair.
  std::shared_ptr<const RsaPublicKey> recipient;
  // How the keystream of a key it imports runs.
  ImportedKeystream importedKeystream = ImportedKeystream::kAsUnwrapped;
  // The container's missing pairs, being made ahead for CryptGenKey.
  std::unique_ptr<PairsAhead> pairsAhead = std::make_unique<PairsAhead>();
  // The marker of the two pairs this context makes as one unit, held until
  // the second is stored (pair_unit.h). A context is used from one thread at
  // a time.
  kernel::UniqueFd pairUnit;
};

// An RC4 session key and its keystream: one that runs on (our rules) or one
// that starts again after every final call (the platform's).
class SessionKey {
 public:
  static constexpr std::size_t kMaxKeyBytes = 16;
  using Keystream = std::variant<Rc4Stream, RestartingRc4>;

  // `key` is what a SIMPLEBLOB carries; RC4 is keyed with it followed by
  // rules.saltBytes zero bytes. Null if key and salt are longer than
  // kMaxKeyBytes or RC4 cannot be set up.
  [[nodiscard]] static std::shared_ptr<SessionKey> Create(std::span<const std::uint8_t> key, bool exportable,
                                                          Rc4KeyRules rules = kOwnRc4Rules);

  SessionKey(Keystream keystream, std::span<const std::uint8_t> key, bool exportable);
  ~SessionKey();
  SessionKey(const SessionKey&) = delete;
  SessionKey& operator=(const SessionKey&) = delete;

  // The key without its salt.
  [[nodiscard]] std::span<const std::uint8_t> KeyBytes() const { return {key_.data(), keySize_}; }
  [[nodiscard]] bool exportable() const { return exportable_; }

  // Enciphers or deciphers in place, going on where the last call stopped,
  // or from the keystream's start when the last call was final and the
  // key's rules say so.
  [[nodiscard]] bool Apply(std::span<std::uint8_t> data, bool final) {
    std::lock_guard lock(mutex_);
    if (auto* restarting = std::get_if<RestartingRc4>(&keystream_)) return restarting->Apply(data, final);
    return std::get<Rc4Stream>(keystream_).Apply(data);
  }

 private:
  std::mutex mutex_;
  Keystream keystream_;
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
  // The value is the password mode's key material: wiped like a key.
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
