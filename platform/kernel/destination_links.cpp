#include "platform/kernel/destination_links.h"

#include "platform/kernel/file_checks.h"

namespace cipherdesk::kernel {

bool WritableByOthers(const struct stat& folder) noexcept {
  if (folder.st_uid != EffectiveUser() && folder.st_uid != 0) return true;
  return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool MayFollowLink(const struct stat& folder, const struct stat& link) noexcept {
  return !WritableByOthers(folder) || link.st_uid == EffectiveUser() || link.st_uid == 0;
}

bool MayReplaceFile(const struct stat& folder, const struct stat& file) noexcept {
  const bool sharedSticky = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !sharedSticky || file.st_uid == EffectiveUser() || file.st_uid == folder.st_uid;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace cipherdesk::kernel
