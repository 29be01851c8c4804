#include "platform/cryptoapi/secret_bytes.h"

#include <openssl/crypto.h>

namespace cipherdesk::cryptoapi {

void WipeMemory(void* data, std::size_t size) {
  if (data != nullptr && size != 0) OPENSSL_cleanse(data, size);
}

}  // namespace cipherdesk::cryptoapi
