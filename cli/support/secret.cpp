/*
 * Reads one line from a descriptor into a buffer of fixed capacity that is kept NUL-terminated
 * after each append. The file and standard input readers differ only in the descriptor and the
 * name shown in errors; both go through ReadSecretLine, which appends up to a line feed or the end
 * of input and then refuses zero bytes. Failures come back as nullopt with `error` filled.
 */
#include "cli/support/secret.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/support/catalog.h"
#include "cli/support/language.h"
#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/unique_fd.h"

namespace cipherdesk::cli {
namespace {

// Longer than any password a person types or a tool generates.
constexpr std::size_t kLongestPassword = 64 * 1024;

// The message `forPassword`, or its twin for a passphrase.
std::string Told(SecretKind kind, CatalogId forPassword, CatalogId forPassphrase,
                 std::initializer_list<std::string_view> args) {
  return Text(kind == SecretKind::kPassword ? forPassword : forPassphrase, RunLanguage(), args);
}

}  // namespace

// Reads byte by byte up to the first line feed, so nothing beyond the first
// line is ever buffered in memory. A CR before the LF belongs to the ending.
std::optional<Secret> ReadSecretLine(int fd, const std::string& what, std::string& error, SecretKind kind) {
  Secret secret(kLongestPassword);
  bool sawCarriageReturn = false;
  for (;;) {
    char c;
    const ssize_t got = kernel::ReadSome(fd, &c, 1);
    if (got < 0) {
      error = Told(kind, CatalogId::kCannotReadPassword, CatalogId::kCannotReadPassphrase, {what, SystemReason(errno)});
      return std::nullopt;
    }
    // The end of input ends the line too, so an empty source gives an empty secret, not an error.
    if (got == 0 || c == '\n') break;
    // A CR is held back until the next byte shows whether it belongs to the ending: "a\r\n" gives
    // "a", "a\rb\n" keeps its CR, and "a\r\r\n" keeps one of the two.
    if (sawCarriageReturn && !secret.Append('\r')) {
      error = Told(kind, CatalogId::kPasswordTooLong, CatalogId::kPassphraseTooLong, {what});
      return std::nullopt;
    }
    sawCarriageReturn = c == '\r';
    if (!sawCarriageReturn && !secret.Append(c)) {
      error = Told(kind, CatalogId::kPasswordTooLong, CatalogId::kPassphraseTooLong, {what});
      return std::nullopt;
    }
  }
  // Whoever reads the secret through c_str() would stop at an embedded zero and use a shorter one
  // than was given.
  if (secret.HoldsZeroByte()) {
    error = Told(kind, CatalogId::kPasswordHoldsZeroByte, CatalogId::kPassphraseHoldsZeroByte, {what});
    return std::nullopt;
  }
  return secret;
}

Secret::Secret(std::size_t capacity) : capacity_(capacity) {
  // One byte more than the capacity, for the NUL: Append refuses at `capacity_` characters, so its
  // push_back never outgrows this block.
  bytes_.reserve(capacity + 1);
  bytes_.push_back('\0');
}

bool Secret::Append(char c) {
  if (size() == capacity_) return false;
  // The character takes the old terminator's place and a new NUL follows: {a, 0} becomes {a, b,
  // 0}.
  bytes_.back() = static_cast<std::uint8_t>(c);
  bytes_.push_back('\0');
  return true;
}

// Searches size() bytes only, which leaves out the terminator.
bool Secret::HoldsZeroByte() const { return std::memchr(bytes_.data(), '\0', size()) != nullptr; }

std::optional<Secret> ReadPasswordFile(const std::string& path, std::string& error, SecretKind kind) {
  const kernel::UniqueFd fd = kernel::OpenFile(path.c_str(), O_RDONLY);
  if (!fd.Valid()) {
    error = Told(kind, CatalogId::kCannotOpenPasswordFile, CatalogId::kCannotOpenPassphraseFile,
                 {path, SystemReason(errno)});
    return std::nullopt;
  }
  return ReadSecretLine(fd.Get(), Text(CatalogId::kQuotedName, RunLanguage(), {path}), error, kind);
}

std::optional<Secret> ReadPasswordStdin(std::string& error, SecretKind kind) {
  return ReadSecretLine(STDIN_FILENO, Text(CatalogId::kStandardInput, RunLanguage()), error, kind);
}

}  // namespace cipherdesk::cli
