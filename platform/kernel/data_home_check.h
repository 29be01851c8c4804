#pragma once
// The data home as a place for secrets: the folders of the persistent state
// are trusted only when nobody else can change them, the rule ssh's
// StrictModes applies to ~/.ssh.
//
// The data home and every folder above it, up to the user's home (itself
// included) or up to / when the data home lies outside it, must be owned by
// the user or by root, and writable by nobody else unless owned by root and
// sticky (like /tmp). A group's write right counts as nobody else's when the
// group is the user's private one (named after the user, no other members).
// The path is resolved once; the walk then opens each folder from the one
// checked before it with openat(2) and O_NOFOLLOW, so no component can be
// swapped between its check and its use.
//
// A run walks once: the folders of the last walk that passed stay open, and a
// later check of the same data home looks at each of them again through the
// one above it (owner, mode, and that the name still leads to it) and at the
// path once, walking again only when something differs. The user and group
// databases are asked once a run.

#include <optional>
#include <string>

#include "platform/kernel/unique_fd.h"

namespace cipherdesk::kernel {

// Why a folder may not hold the user's secrets: what is wrong and where. The
// words are the caller's (the command line says it in the run's language).
struct FolderRefusal {
  enum class Reason {
    kNotAFolder,
    kOwnedByAnotherUser,  // `owner` is its owner's uid
    kWritableByOthers,    // `mode` shows who may write
    kSymbolicLink,
    kOpenToOthers,      // `mode`; a folder of the program's own must be 0700
    kFileOpenToOthers,  // `mode`; a file of the program's own (a key file) must be 0600
  };

  Reason reason = Reason::kNotAFolder;
  std::string path;
  unsigned owner = 0;
  unsigned mode = 0;  // the permission bits, 07777 at most

  bool operator==(const FolderRefusal&) const = default;
};

struct CheckedFolder {
  UniqueFd folder;                       // valid on success
  int error = 0;                         // errno-style reason on failure: ENOENT (missing), EPERM (refused), ...
  std::optional<FolderRefusal> refusal;  // for EPERM: which folder and why
};

// Opens the absolute folder `dataHome` after checking it and the folders
// above it. With `createMissing`, folders missing at the end of the path are
// made (0700), each only after the folder above it passed; nothing is made
// in a refused path.
[[nodiscard]] CheckedFolder OpenCheckedDataHome(const std::string& dataHome, bool createMissing);

// parent/name as a folder that is the user's alone: not a symbolic link,
// owned by the user, no rights for group or others. With `createMissing`, a
// missing one is made 0700 first.
[[nodiscard]] CheckedFolder OpenPrivateFolderAt(int parent, const std::string& parentPath, const char* name,
                                                bool createMissing);

// The calling thread's last refused check, for callers that report it away
// from where the check ran (the key store answers with an error number
// only). Nothing when the last check passed.
[[nodiscard]] const std::optional<FolderRefusal>& LastDataHomeRefusal() noexcept;

// Keeps `why` as the calling thread's last refusal: a file inside the
// checked folders refused by the same rules (a key file that is a link, is
// another user's or is open to others).
void KeepRefusal(FolderRefusal why);

}  // namespace cipherdesk::kernel
