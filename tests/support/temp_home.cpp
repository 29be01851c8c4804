#include "tests/support/temp_home.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <system_error>

namespace cipherdesk::testing {
namespace {

std::optional<std::string> GetEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void RestoreEnv(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

}  // namespace

TempHome::TempHome() : savedHome_(GetEnv("HOME")), savedDataHome_(GetEnv("XDG_DATA_HOME")) {
  std::string pattern = (std::filesystem::temp_directory_path() / "cipherdesk-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  root_ = pattern;
  std::filesystem::create_directories(DataHome());
  ::setenv("HOME", root_.c_str(), 1);
  ::setenv("XDG_DATA_HOME", DataHome().c_str(), 1);
}

TempHome::~TempHome() {
  RestoreEnv("HOME", savedHome_);
  RestoreEnv("XDG_DATA_HOME", savedDataHome_);
  std::error_code ignored;
  // Tests may leave folders without write or search rights behind.
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ignored);
    }
  }
  std::filesystem::remove_all(root_, ignored);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string PendingOutput(const std::filesystem::path& folder, const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("." + name + ".cipherdesk-")) return ReadFile(entry.path());
  }
  // An unnamed file of this process in that folder: /proc shows it as
  // "FOLDER/#INODE (deleted)".
  const std::string unnamed = std::filesystem::canonical(folder).string() + "/#";
  // The writer and the atomic writer each hold a descriptor of it.
  std::map<std::string, std::filesystem::path> found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
    if (target.starts_with(unnamed) && target.ends_with(" (deleted)")) found.emplace(target, entry.path());
  }
  if (found.size() > 1) return "(several unnamed files)";
  return found.empty() ? "(no temporary file)" : ReadFile(found.begin()->second);
}

}  // namespace cipherdesk::testing
