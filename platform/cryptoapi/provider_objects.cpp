#include "platform/cryptoapi/provider_objects.h"

#include <algorithm>

#include "platform/keys/secret_bytes.h"

namespace cipherdesk::cryptoapi {

std::shared_ptr<SessionKey> SessionKey::Create(std::span<const std::uint8_t> key, bool exportable, Rc4KeyRules rules) {
  if (key.size() + rules.saltBytes > kMaxKeyBytes) return nullptr;
  // The salt is zeros after the key: the array starts zeroed.
  std::array<std::uint8_t, kMaxKeyBytes> keyed{};
  std::copy(key.begin(), key.end(), keyed.begin());
  const std::span rc4Key(keyed.data(), key.size() + rules.saltBytes);
  std::optional<Keystream> keystream;
  if (rules.restartsAfterFinal) {
    if (auto restarting = RestartingRc4::Create(rc4Key)) keystream.emplace(std::move(*restarting));
  } else {
    if (auto stream = Rc4Stream::Create(rc4Key)) keystream.emplace(std::move(*stream));
  }
  WipeMemory(keyed.data(), keyed.size());
  if (!keystream) return nullptr;
  return std::make_shared<SessionKey>(std::move(*keystream), key, exportable);
}

SessionKey::SessionKey(Keystream keystream, std::span<const std::uint8_t> key, bool exportable)
    : keystream_(std::move(keystream)), keySize_(std::min(key.size(), kMaxKeyBytes)), exportable_(exportable) {
  std::copy_n(key.begin(), keySize_, key_.begin());
}

SessionKey::~SessionKey() { WipeMemory(key_.data(), key_.size()); }

HashObject::~HashObject() {
  if (value_) WipeMemory(value_->data(), value_->size());
}

DWORD HashObject::Add(std::span<const std::uint8_t> data) {
  std::lock_guard lock(mutex_);
  if (value_) return NTE_BAD_HASH_STATE;
  return md5_.Update(data) ? 0 : NTE_FAIL;
}

Outcome<Md5Hash::Digest> HashObject::Value() {
  std::lock_guard lock(mutex_);
  if (!value_) {
    value_.emplace();
    if (!md5_.Finish(*value_)) {
      WipeMemory(value_->data(), value_->size());
      value_.reset();
      return Failure{NTE_FAIL};
    }
  }
  return *value_;
}

}  // namespace cipherdesk::cryptoapi
