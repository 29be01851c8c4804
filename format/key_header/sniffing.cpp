#include "format/key_header/sniffing.h"

#include "platform/cryptoapi/simple_blob.h"

namespace cipherdesk::key_header {
namespace {

// The blob is its header and the wrapped key, as long as the modulus: RSA
// keys from 512 to 16384 bits.
constexpr std::uint32_t kShortestBlob = cryptoapi::kSimpleBlobHeaderBytes + 512 / 8;
constexpr std::uint32_t kLongestBlob = kHeaderRoom - 4;
static_assert(kLongestBlob == cryptoapi::kSimpleBlobHeaderBytes + 16384 / 8);

}  // namespace

bool LooksLikeKeyHeader(std::span<const std::uint8_t> start) { return KeyBlobLength(start) != 0; }

std::uint32_t KeyBlobLength(std::span<const std::uint8_t> start) {
  if (start.size() < kSniffedBytes) return 0;
  const std::uint32_t length = static_cast<std::uint32_t>(start[0]) | static_cast<std::uint32_t>(start[1]) << 8 |
                               static_cast<std::uint32_t>(start[2]) << 16 | static_cast<std::uint32_t>(start[3]) << 24;
  if (length < kShortestBlob || length > kLongestBlob) return 0;
  const auto header = start.subspan(4, cryptoapi::kSimpleBlobHeaderBytes);
  // The provider writes the reserved field as zero; checking it too makes a
  // chance match of random data rarer still.
  return cryptoapi::CheckSimpleBlobHeader(header) == 0 && header[2] == 0 && header[3] == 0 ? length : 0;
}

}  // namespace cipherdesk::key_header
