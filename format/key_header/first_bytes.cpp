#include "format/key_header/first_bytes.h"

#include <unistd.h>

#include <cerrno>

#include "format/key_header/sniffing.h"
#include "platform/kernel/file_checks.h"

namespace cipherdesk::key_header {
namespace {

// Fills `bytes` from `offset` on; false when the file cannot be read.
// Stops early, keeping what it read, at the end of the file.
bool ReadAt(int fd, std::vector<std::uint8_t>& bytes, off_t offset) {
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadStart(int fd, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  if (!ReadAt(fd, bytes, 0)) return std::nullopt;
  return bytes;
}

std::optional<std::vector<std::uint8_t>> FirstBytes(int fd) {
  if (fd < 0 || !kernel::IsRegularFile(fd)) return std::nullopt;
  return ReadStart(fd, kSniffedBytes);
}

std::optional<std::vector<std::uint8_t>> KeyBlobOf(int fd) {
  const std::optional<std::vector<std::uint8_t>> header = FirstBytes(fd);
  if (!header || header->size() != kSniffedBytes) return std::nullopt;
  const std::uint32_t blobLength = KeyBlobLength(*header);
  if (blobLength == 0) return std::nullopt;
  std::vector<std::uint8_t> blob(blobLength);
  // After the length field; a blob cut short is no blob.
  if (!ReadAt(fd, blob, 4) || blob.size() != blobLength) return std::nullopt;
  return blob;
}

}  // namespace cipherdesk::key_header
