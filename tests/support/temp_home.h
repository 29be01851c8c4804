#pragma once
// Gives a test a fresh, empty home and data folder of its own: HOME and
// XDG_DATA_HOME point into a new temporary folder for the test's lifetime and
// are restored afterwards. The folder is removed at the end.

#include <filesystem>
#include <optional>
#include <string>

namespace cipherdesk::testing {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  [[nodiscard]] const std::filesystem::path& Root() const { return root_; }
  // $XDG_DATA_HOME
  [[nodiscard]] std::filesystem::path DataHome() const { return root_ / "data"; }
  // $XDG_DATA_HOME/cipherdesk/keys
  [[nodiscard]] std::filesystem::path KeyStore() const { return DataHome() / "cipherdesk" / "keys"; }

 private:
  std::filesystem::path root_;
  std::optional<std::string> savedHome_;
  std::optional<std::string> savedDataHome_;
};

// Whole content of a file, or throws.
[[nodiscard]] std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);

// What the content file of a writer of `folder`/`name` holds so far, while
// the writer is still open: its ".NAME.cipherdesk-XXXXXX", or the one
// unnamed file this process has open in `folder`; "(no temporary file)"
// when there is none.
[[nodiscard]] std::string PendingOutput(const std::filesystem::path& folder, const std::string& name);

}  // namespace cipherdesk::testing
