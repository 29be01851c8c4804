// The password reader on arbitrary input: a password is the first line
// without its ending, holds no zero byte and no line feed, and is never
// longer than what was read.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "cli/support/secret.h"

using cipherdesk::cli::ReadSecretLine;
using cipherdesk::cli::Secret;

namespace {

int input = -1;

// The first line as the reader must see it: up to the first line feed (or
// the end), a carriage return at its end belonging to the ending.
std::string ExpectedPassword(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  input = ::memfd_create("password", MFD_CLOEXEC);
  return input >= 0 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (::ftruncate(input, 0) != 0 || ::lseek(input, 0, SEEK_SET) != 0) std::abort();
  if (size > 0 && ::write(input, data, size) != static_cast<ssize_t>(size)) std::abort();
  if (::lseek(input, 0, SEEK_SET) != 0) std::abort();

  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<Secret> secret = ReadSecretLine(input, "the fuzz input", error);
  const std::string expected = ExpectedPassword(text);
  if (!secret) {
    // Refused only for a zero byte in the first line, or for its length.
    if (error.empty()) std::abort();
    if (expected.find('\0') == std::string::npos && expected.size() <= 64 * 1024) std::abort();
    return 0;
  }
  if (std::string(secret->c_str(), secret->size()) != expected) std::abort();
  if (std::strlen(secret->c_str()) != secret->size()) std::abort();
  return 0;
}
