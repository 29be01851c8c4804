#pragma once
// A password read from a file or standard input. Its bytes are held in one
// buffer that is never reallocated (no stray copies in freed memory) and is
// wiped when the secret goes away.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys/secret_bytes.h"

namespace cipherdesk::cli {

class Secret {
 public:
  explicit Secret(std::size_t capacity);
  Secret(Secret&& other) noexcept = default;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  Secret& operator=(Secret&&) = delete;

  // NUL-terminated; never null (but for a moved-from secret).
  [[nodiscard]] const char* c_str() const { return reinterpret_cast<const char*>(bytes_.data()); }
  [[nodiscard]] std::size_t size() const { return bytes_.size() - 1; }
  [[nodiscard]] bool Append(char c);
  [[nodiscard]] bool HoldsZeroByte() const;

 private:
  std::size_t capacity_;
  // The text and its terminating NUL, in room reserved once for `capacity_`
  // bytes and the NUL: it never grows into a new block, and the wiping
  // allocator clears it when it goes.
  cryptoapi::SecretBytes bytes_;
};

[[nodiscard]] inline std::string_view View(const Secret& secret) { return {secret.c_str(), secret.size()}; }

// What a secret is for, so that a message calls it by its name: the
// password of the password mode, or the passphrase of a key backup.
enum class SecretKind { kPassword, kPassphrase };

// The first line read from `fd`, without its line ending; `what` names the
// source in `error`.
[[nodiscard]] std::optional<Secret> ReadSecretLine(int fd, const std::string& what, std::string& error,
                                                   SecretKind kind = SecretKind::kPassword);

// The first line of a file, or of standard input, without its line ending.
// On failure, `error` says what went wrong (UTF-8, one line, in the run's
// language).
[[nodiscard]] std::optional<Secret> ReadPasswordFile(const std::string& path, std::string& error,
                                                     SecretKind kind = SecretKind::kPassword);
[[nodiscard]] std::optional<Secret> ReadPasswordStdin(std::string& error, SecretKind kind = SecretKind::kPassword);

}  // namespace cipherdesk::cli
