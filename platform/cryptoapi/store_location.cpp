#include "platform/cryptoapi/store_location.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace cipherdesk::cryptoapi {
namespace {

constexpr std::size_t kMaxContainerNameBytes = 255;

std::optional<std::string> AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

struct PasswdEntry {
  std::string name;
  std::string home;
};

std::optional<PasswdEntry> EffectiveUserEntry() {
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  for (int attempt = 0; attempt < 8; ++attempt) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr) return std::nullopt;
    return PasswdEntry{found->pw_name ? found->pw_name : "", found->pw_dir ? found->pw_dir : ""};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ResolveDataHome() {
  if (auto dataHome = AbsoluteEnv("XDG_DATA_HOME")) return dataHome;
  std::optional<std::string> home = AbsoluteEnv("HOME");
  if (!home) {
    std::optional<PasswdEntry> entry = EffectiveUserEntry();
    if (!entry || entry->home.empty() || entry->home[0] != '/') return std::nullopt;
    home = entry->home;
  }
  return *home + "/.local/share";
}

bool IsSafeContainerName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxContainerNameBytes && name.front() != '.' &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string DefaultContainerName() {
  std::optional<PasswdEntry> entry = EffectiveUserEntry();
  if (entry && !entry->name.empty()) return entry->name;
  return std::to_string(::geteuid());
}

}  // namespace cipherdesk::cryptoapi
