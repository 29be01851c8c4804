/*
 * Uses explicit_bzero because a plain memset before a free could be removed as a dead store.
 */
#include "platform/kernel/wipe.h"

#include <string.h>

namespace cipherdesk::kernel {

void WipeMemory(void* data, std::size_t size) noexcept {
  if (data != nullptr && size != 0) ::explicit_bzero(data, size);
}

}  // namespace cipherdesk::kernel
