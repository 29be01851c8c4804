#pragma once
// The one way the programs put a file in place: its content goes to a file
// that has no name yet, and only Commit() gives it the name, all at once.
// Until then the name stays byte for byte as it was; an AtomicFile released
// uncommitted leaves nothing.
//
// Where the file system allows, the content file is unnamed (O_TMPFILE) and
// linked to its name at commit, so that even a kill leaves nothing. Elsewhere
// it is a named temporary file beside the destination, ".NAME.cipherdesk-
// XXXXXX" (0600, made with O_EXCL), registered for removal if the process is
// interrupted (interrupt_cleanup.h); a kill may leave that file, and only
// that.
//
// The commit never replaces a file it was not meant to:
// - a new name (nothing there when the caller looked) is made with
//   no-replace semantics: link(2) of the unnamed file, renameat2(2) with
//   RENAME_NOREPLACE or link(2) of the named one. A file, a link or anything
//   else that took the name meanwhile makes the commit fail (kNameTaken) and
//   stays as it is; of two writers of one new name one wins.
// - an existing file is replaced only while the name still leads to the
//   file the caller checked (same device and inode); otherwise the commit
//   fails (kChanged) and changes nothing. The caller holds the checked file
//   open meanwhile, so that its inode number cannot pass to another file.
// After the name is in place the folder is synced; when only that sync
// fails, the new file is in place (kPlacedNotSynced) but its entry may not
// survive a crash.

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/kernel/unique_fd.h"

namespace cipherdesk::kernel {

// A file as the file system knows it, whatever its names.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of what `name` in `folder` is itself (a link is not
// followed), or nothing with errno set (ENOENT: the name is free).
[[nodiscard]] std::optional<FileIdentity> IdentityAt(int folder, const char* name) noexcept;

// Whether `name` is the name of a temporary file of ours: ".NAME.cipherdesk-"
// and six letters or digits.
[[nodiscard]] bool IsTemporaryName(const std::string& name) noexcept;

enum class CommitResult {
  kDone,             // in place and its folder synced
  kPlacedNotSynced,  // in place; the folder's sync failed (Error() says why)
  kNameTaken,        // a new name was taken meanwhile; nothing changed
  kChanged,          // the checked file is no longer there; nothing changed
  kFailed,           // nothing changed (Error() says why)
};

class AtomicFile {
 public:
  AtomicFile() = default;
  // Removes the temporary file of a file that was not committed.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Makes the content file, 0600, for `name` in `folder` (a descriptor this
  // object duplicates and keeps). `replacing`: the file that `name` holds
  // now and that the commit may replace; nothing for a name that must be
  // new. 0 on success, else the errno of the step that failed.
  [[nodiscard]] int Open(int folder, const std::string& name, std::optional<FileIdentity> replacing) noexcept;

  // The content file, for writing it (and changing its owner and rights);
  // it stays this object's.
  [[nodiscard]] int Descriptor() const noexcept { return content_.Get(); }

  // Gives the content file its name. The caller has written and synced it.
  // Once only; a second call fails with EINVAL.
  [[nodiscard]] CommitResult Commit() noexcept;

  // The errno behind the last result of Open or Commit that has one.
  [[nodiscard]] int Error() const noexcept { return error_; }

  // Whether the content file is unnamed until the commit.
  [[nodiscard]] bool Unnamed() const noexcept { return unnamed_; }

 private:
  [[nodiscard]] int OpenNamed() noexcept;
  [[nodiscard]] CommitResult PlaceNew() noexcept;
  [[nodiscard]] CommitResult PlaceOver(const FileIdentity& checked) noexcept;
  [[nodiscard]] int NameTheUnnamed() noexcept;
  [[nodiscard]] CommitResult Fail(CommitResult result, int error) noexcept;
  void ForgetTemporary() noexcept;

  UniqueFd folder_;
  UniqueFd content_;
  std::string name_;
  std::optional<FileIdentity> replacing_;
  std::string temporaryName_;  // while a named temporary exists
  int cleanupSlot_ = -1;       // its interrupt cleanup registration
  bool unnamed_ = false;
  bool committed_ = false;
  int error_ = 0;
};

}  // namespace cipherdesk::kernel
