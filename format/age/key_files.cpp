#include "format/age/key_files.h"

#include <algorithm>

#include "platform/kernel/wipe.h"

namespace cipherdesk::age {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsSpace(line.back())) line.remove_suffix(1);
  return line;
}

template <typename Key>
Result<std::vector<Key>> ParseKeyLines(std::string_view text) {
  std::vector<Key> keys;
  std::int64_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    ++number;
    if (line.empty() || line[0] == '#') continue;
    Result<Key> key = Key::Parse(line);
    if (!key.Ok()) {
      Failure failure = key.Error();
      failure.figure = number;
      return failure;
    }
    keys.push_back(std::move(key.Value()));
  }
  if (keys.empty()) return Failure{FailureClass::kKeyText, FailureDetail::kKeyFileEmpty};
  return keys;
}

}  // namespace

Result<std::vector<X25519Identity>> ParseIdentityFile(std::string_view text) {
  return ParseKeyLines<X25519Identity>(text);
}

Result<std::vector<X25519Recipient>> ParseRecipientsFile(std::string_view text) {
  return ParseKeyLines<X25519Recipient>(text);
}

std::string FormatIdentityFile(const X25519Identity& identity, std::time_t created) {
  std::tm utc{};
  gmtime_r(&created, &utc);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string secret = identity.Encode();
  std::string text;
  // Room for all of it at once, so that no copy of the secret is left behind
  // by a reallocation.
  text.reserve(256);
  text.append("# created: ").append(when).append("\n# public key: ").append(identity.Recipient().Encode());
  text.append("\n").append(secret).append("\n");
  kernel::WipeMemory(secret.data(), secret.size());
  return text;
}

}  // namespace cipherdesk::age
