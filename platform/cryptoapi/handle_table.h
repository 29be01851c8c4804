#pragma once
// The table behind every HCRYPTPROV, HCRYPTKEY and HCRYPTHASH. One table and
// one counter for all kinds, so a handle of one kind is never mistaken for
// another: looked up as the wrong kind it is simply not found.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <variant>

#include "platform/cryptoapi/provider_objects.h"
#include "platform/cryptoapi/recipient_key.h"

namespace cipherdesk::cryptoapi {

using HandleObject =
    std::variant<std::shared_ptr<ProviderContext>, std::shared_ptr<SessionKey>, std::shared_ptr<PairKey>,
                 std::shared_ptr<HashObject>, std::shared_ptr<PublicKeyObject>>;

class HandleTable {
 public:
  // A new handle, never 0 and never one in use; 0 if none is left.
  [[nodiscard]] std::uint32_t Add(HandleObject object);

  // The object behind `handle` if it is of kind T, else null. The shared
  // pointer keeps it alive even if the handle is released meanwhile.
  template <class T>
  [[nodiscard]] std::shared_ptr<T> Find(std::uint32_t handle) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(handle);
    if (it == entries_.end()) return nullptr;
    const auto* object = std::get_if<std::shared_ptr<T>>(&it->second);
    return object ? *object : nullptr;
  }

  // Releases `handle` if it holds one of Kinds; false otherwise.
  template <class... Kinds>
  [[nodiscard]] bool Remove(std::uint32_t handle) {
    HandleObject removed;  // destroyed after the lock is let go
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(handle);
      if (it == entries_.end() || !(std::holds_alternative<std::shared_ptr<Kinds>>(it->second) || ...)) {
        return false;
      }
      removed = std::move(it->second);
      entries_.erase(it);
    }
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::uint32_t, HandleObject> entries_;
  std::uint32_t last_ = 0;
};

// The process's table.
[[nodiscard]] HandleTable& Handles();

}  // namespace cipherdesk::cryptoapi
