#include "crypto/output_names.h"

#include <cstddef>
#include <string_view>

namespace cipherdesk {
namespace {

constexpr int kMostTries = 1000;

[[nodiscard]] char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The suffix in any case, as the desktop's file type matches it; only ASCII
// is compared, and a "." is never the second byte of a wider character.
[[nodiscard]] bool EndsWithEncryptedSuffix(std::string_view name) {
  if (name.size() <= kEncryptedSuffix.size()) return false;  // ".EnCrypt" alone names nothing
  const std::string_view tail = name.substr(name.size() - kEncryptedSuffix.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (Lower(tail[i]) != Lower(kEncryptedSuffix[i])) return false;
  }
  return true;
}

[[nodiscard]] std::size_t NameStart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

bool HasEncryptedSuffix(const std::string& path) {
  return EndsWithEncryptedSuffix(std::string_view(path).substr(NameStart(path)));
}

std::string OutputName(FileAction action, const std::string& path) {
  if (action == FileAction::kEncrypt) return path + std::string(kEncryptedSuffix);
  const std::string_view name = std::string_view(path).substr(NameStart(path));
  if (EndsWithEncryptedSuffix(name)) return path.substr(0, path.size() - kEncryptedSuffix.size());
  return path + std::string(kDecryptedSuffix);
}

std::optional<std::string> FreeName(const std::string& path, const std::function<bool(const std::string&)>& taken) {
  const std::size_t start = NameStart(path);
  std::size_t dot = path.rfind('.');
  // A leading dot starts a hidden name, not an extension.
  if (dot == std::string::npos || dot <= start) dot = path.size();
  const std::string stem = path.substr(0, dot);
  const std::string extension = path.substr(dot);
  for (int number = 2; number <= kMostTries; ++number) {
    std::string candidate = stem + " (" + std::to_string(number) + ")" + extension;
    if (!taken(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace cipherdesk
