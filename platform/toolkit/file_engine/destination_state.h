#pragma once
// What a destination path is at one moment: walked from a folder opened
// once (platform/kernel/path_walk.h), its links held to the rule of
// platform/kernel/destination_links.h, the folder at the end, and what that
// folder holds under the last name. A replacement compares the state it
// finds with the one a DestinationCheck found earlier (see
// destination_check.h), and writes in the folder the check opened. Internal
// to the toolkit layer.

#include <optional>
#include <string>

#include "platform/kernel/atomic_file.h"
#include "platform/kernel/unique_fd.h"
#include "platform/toolkit/destination_check.h"

namespace cipherdesk::toolkit::detail {

struct DestinationState {
  // Where the links led, as a path, and the last name there.
  std::string path;
  std::string name;
  // Something has the path's own name: a file, a link (even a dangling
  // one), a folder.
  bool nameTaken = false;
  // The folder at the end of the links, and what its last name is there
  // (nothing: the name is free). Absent when the lookup failed (error).
  std::optional<kernel::FileIdentity> folder;
  std::optional<kernel::FileIdentity> file;
  int error = 0;  // errno of a lookup that failed (EACCES when refused)
  // A link, or a file at the end, that the rule refuses.
  bool refused = false;

  // The same place and the same file (or none), for a destination that must
  // not have changed since it was checked.
  [[nodiscard]] bool SameTarget(const DestinationState& other) const {
    return folder == other.folder && name == other.name && file == other.file;
  }
};

// Looks at `systemPath` now. With `folderOut`, the final folder stays open
// there (invalid when it could not be opened).
[[nodiscard]] DestinationState LookAtDestination(const std::string& systemPath, kernel::UniqueFd* folderOut = nullptr);

// The state a live DestinationCheck recorded for `systemPath`, if any.
[[nodiscard]] std::optional<DestinationState> CheckedState(const std::string& systemPath);

// The folder that check opened, held for the run (a descriptor of its own);
// invalid without a live check.
[[nodiscard]] kernel::UniqueFd CheckedFolder(const std::string& systemPath);

using CommitOutcome = DestinationCheck::Outcome;

// Tells a live DestinationCheck of `systemPath`, if any, how its commit went.
void ReportCommit(const std::string& systemPath, CommitOutcome outcome, int error) noexcept;

}  // namespace cipherdesk::toolkit::detail
