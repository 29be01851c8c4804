#pragma once
// A tmpfs of the test's own, mounted for as long as the object lives (where
// the test runs as root): a real file system that runs out of room, or one
// whose every file a test can search.

#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace cipherdesk::testing {

class SmallFileSystem {
 public:
  SmallFileSystem(const std::filesystem::path& where, const char* size) : where_(where) {
    std::filesystem::create_directory(where_);
    const std::string options = std::string("size=") + size + ",mode=0700";
    mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  [[nodiscard]] bool Mounted() const { return mounted_; }
  // Takes every block that is left.
  void Fill() const {
    std::ofstream filler(where_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
};

}  // namespace cipherdesk::testing
