#pragma once
// The 16 random bytes that a file's payload key and header MAC come from,
// wrapped for each recipient. Wiped when it goes.

#include <array>
#include <cstdint>

#include "platform/kernel/wipe.h"

namespace cipherdesk::age {

struct FileKey {
  static constexpr std::size_t kSize = 16;
  std::array<std::uint8_t, kSize> bytes{};

  FileKey() = default;
  FileKey(const FileKey&) = default;
  FileKey& operator=(const FileKey&) = default;
  ~FileKey() { kernel::WipeMemory(bytes.data(), bytes.size()); }
};

}  // namespace cipherdesk::age
