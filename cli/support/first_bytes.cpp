/*
 * Reads just enough of a source to recognise its form: a prefix of an open file, the same prefix
 * of a hex text, or the key blob behind a file's header. KeyBlobOf builds on FirstBytes, taking
 * the blob's length from that prefix before it reads the blob itself. Failures come back as
 * nullopt, with no message printed here.
 */
#include "cli/support/first_bytes.h"

#include <unistd.h>

#include <cerrno>

#include "cli/form_sniffing.h"
#include "platform/kernel/file_checks.h"
#include "platform/toolkit/errors.h"
#include "text/hex_codec.h"

namespace cipherdesk::cli {

std::optional<std::vector<std::uint8_t>> FirstBytes(int fd) {
  if (fd < 0 || !kernel::IsRegularFile(fd)) return std::nullopt;
  std::vector<std::uint8_t> bytes(kSniffedBytes);
  std::size_t got = 0;
  // At its start, without moving the offset the run reads from.
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // A file shorter than kSniffedBytes gives a shorter vector, and an empty one an empty vector,
  // not nullopt.
  bytes.resize(got);
  return bytes;
}

std::optional<std::vector<std::uint8_t>> FirstBytesOfHex(const ByteString& hexText) {
  try {
    const ByteString bytes = HexToBytes(hexText.substr(0, 2 * kSniffedBytes));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  } catch (const EConvertError&) {
    return std::nullopt;  // StringDecrypt reports it
  }
}

std::optional<std::vector<std::uint8_t>> KeyBlobOf(int fd) {
  const std::optional<std::vector<std::uint8_t>> header = FirstBytes(fd);
  if (!header || header->size() != kSniffedBytes) return std::nullopt;
  const std::uint32_t blobLength = KeyBlobLength(*header);
  if (blobLength == 0) return std::nullopt;
  std::vector<std::uint8_t> blob(blobLength);
  std::size_t got = 0;
  // After the length field, without moving the offset the run reads from.
  while (got < blob.size()) {
    const ssize_t n = ::pread(fd, blob.data() + got, blob.size() - got, static_cast<off_t>(4 + got));
    if (n < 0 && errno == EINTR) continue;
    // Unlike in FirstBytes, the end of the file is a failure here: a blob cut short is not handed
    // out.
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  return blob;
}

}  // namespace cipherdesk::cli
