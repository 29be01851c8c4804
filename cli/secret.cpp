/*
 * Reads a password or passphrase from a file or standard input into a buffer that is wiped when it
 * is released. ReadPasswordFile and ReadPasswordStdin differ only in the descriptor and the name
 * used in messages; ReadSecretLine does the work for both. The caller gets either a Secret or
 * nullopt with `error` set, worded for the kind of secret asked for.
 */
#include "cli/secret.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/catalog.h"
#include "cli/language.h"
#include "platform/kernel/unique_fd.h"

namespace cipherdesk::cli {
namespace {

// Longer than any password a person types or a tool generates.
constexpr std::size_t kLongestPassword = 64 * 1024;

// The message `forPassword`, or its twin for a passphrase.
std::string Told(SecretKind kind, Say forPassword, Say forPassphrase, std::initializer_list<std::string_view> args) {
  return Text(kind == SecretKind::kPassword ? forPassword : forPassphrase, RunLanguage(), args);
}

}  // namespace

// Reads byte by byte up to the first line feed, so nothing beyond the first
// line is ever buffered in memory. A CR before the LF belongs to the ending.
std::optional<Secret> ReadSecretLine(int fd, const std::string& what, std::string& error, SecretKind kind) {
  // The full capacity is allocated at once, so the buffer never grows and no unwiped copy is left
  // behind by a reallocation.
  Secret secret(kLongestPassword);
  bool sawCarriageReturn = false;
  for (;;) {
    char c;
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = Told(kind, Say::kCannotReadPassword, Say::kCannotReadPassphrase, {what, SystemReason(errno)});
      return std::nullopt;
    }
    // The end of input closes the line too, so a last line without a line feed is accepted and
    // empty input gives an empty secret.
    if (got == 0 || c == '\n') break;
    // A CR is held back until the next byte shows whether it belongs to the ending: `ab\r\n` gives
    // `ab`, while `a\rb\n` keeps its CR.
    if (sawCarriageReturn && !secret.Append('\r')) {
      error = Told(kind, Say::kPasswordTooLong, Say::kPassphraseTooLong, {what});
      return std::nullopt;
    }
    sawCarriageReturn = c == '\r';
    if (!sawCarriageReturn && !secret.Append(c)) {
      error = Told(kind, Say::kPasswordTooLong, Say::kPassphraseTooLong, {what});
      return std::nullopt;
    }
  }
  // Users of c_str() would see the secret end at the first zero byte, so such a line is refused
  // rather than cut short.
  if (secret.HoldsZeroByte()) {
    error = Told(kind, Say::kPasswordHoldsZeroByte, Say::kPassphraseHoldsZeroByte, {what});
    return std::nullopt;
  }
  return secret;
}

// One byte more than the capacity, zeroed, so the text is terminated from the start.
Secret::Secret(std::size_t capacity) : buffer_(new char[capacity + 1]()), capacity_(capacity) {}

Secret::~Secret() {
  if (buffer_ != nullptr) {
    ::explicit_bzero(buffer_, capacity_ + 1);
    delete[] buffer_;
  }
}

// The source is left without a buffer, so only one destructor wipes and frees it.
Secret::Secret(Secret&& other) noexcept
    : buffer_(std::exchange(other.buffer_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)) {}

bool Secret::Append(char c) {
  // A full buffer refuses the character and keeps its content unchanged.
  if (size_ == capacity_) return false;
  buffer_[size_++] = c;
  buffer_[size_] = '\0';
  return true;
}

bool Secret::HoldsZeroByte() const { return std::memchr(buffer_, '\0', size_) != nullptr; }

std::optional<Secret> ReadPasswordFile(const std::string& path, std::string& error, SecretKind kind) {
  const kernel::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) {
    error = Told(kind, Say::kCannotOpenPasswordFile, Say::kCannotOpenPassphraseFile, {path, SystemReason(errno)});
    return std::nullopt;
  }
  return ReadSecretLine(fd.Get(), Text(Say::kQuotedName, RunLanguage(), {path}), error, kind);
}

// Reading stops right after the first line feed, so later input is still there for another reader.
std::optional<Secret> ReadPasswordStdin(std::string& error, SecretKind kind) {
  return ReadSecretLine(STDIN_FILENO, Text(Say::kStandardInput, RunLanguage()), error, kind);
}

}  // namespace cipherdesk::cli
