#include "platform/kernel/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/kernel/file_checks.h"

namespace cipherdesk::kernel {
namespace {

std::optional<std::string> AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

struct PasswdEntry {
  std::string name;
  std::string home;
};

std::optional<PasswdEntry> LookUpUser(uid_t user) {
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  for (int attempt = 0; attempt < 8; ++attempt) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = ::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr) return std::nullopt;
    return PasswdEntry{found->pw_name ? found->pw_name : "", found->pw_dir ? found->pw_dir : ""};
  }
  return std::nullopt;
}

// The password database is asked once a run for the effective user: its
// answer does not change while the program runs, and asking reads a file (or
// a network service) each time, while the key store asks for the login name
// at every step.
std::optional<PasswdEntry> EffectiveUserEntry() {
  static std::mutex mutex;
  static std::optional<uid_t> askedFor;
  static std::optional<PasswdEntry> answer;
  const uid_t user = EffectiveUser();
  std::lock_guard lock(mutex);
  if (askedFor != user) {
    answer = LookUpUser(user);
    askedFor = user;
  }
  return answer;
}

}  // namespace

std::optional<std::string> UserHome() {
  if (auto home = AbsoluteEnv("HOME")) return home;
  std::optional<PasswdEntry> entry = EffectiveUserEntry();
  if (!entry || entry->home.empty() || entry->home[0] != '/') return std::nullopt;
  return entry->home;
}

std::optional<std::string> DataHome() {
  if (auto dataHome = AbsoluteEnv("XDG_DATA_HOME")) return dataHome;
  const std::optional<std::string> home = UserHome();
  if (!home) return std::nullopt;
  return *home + "/.local/share";
}

bool MakePrivateFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

std::optional<std::string> LoginName() {
  // Kept once found: the key container is named after it, and a lookup that
  // fails later in the run (no file descriptor left for the user database)
  // must not make the run work on another container.
  static std::mutex lock;
  static std::optional<std::string> found;
  const std::lock_guard<std::mutex> guard(lock);
  if (found) return found;
  std::optional<PasswdEntry> entry = EffectiveUserEntry();
  if (!entry || entry->name.empty()) return std::nullopt;
  found = entry->name;
  return found;
}

}  // namespace cipherdesk::kernel
