#include "platform/cryptoapi/handle_table.h"

#include <limits>

namespace cipherdesk::cryptoapi {

std::uint32_t HandleTable::Add(HandleObject object) {
  std::lock_guard lock(mutex_);
  if (entries_.size() >= std::numeric_limits<std::uint32_t>::max()) return 0;
  do {
    ++last_;
  } while (last_ == 0 || entries_.contains(last_));
  entries_.emplace(last_, std::move(object));
  return last_;
}

HandleTable& Handles() {
  // Never destroyed: objects left at exit hold OpenSSL state, which must not
  // be freed after OpenSSL's own exit handler has run.
  static HandleTable* const table = new HandleTable;
  return *table;
}

}  // namespace cipherdesk::cryptoapi
