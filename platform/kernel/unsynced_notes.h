#pragma once
// What the program made whose last step to the disk failed: the file or
// folder is in place, whole, but its entry in the folder above may not
// survive a crash. Whoever makes a file or folder syncs what holds it and
// notes a failure here; the program says each, as a warning, once its run is
// over (the command line), so that no such failure passes unsaid.

#include <string>
#include <vector>

namespace cipherdesk::kernel {

struct Unsynced {
  enum class Kind { kFile, kFolder };
  Kind kind = Kind::kFile;
  std::string path;  // as the run names it
  int error = 0;     // errno of the sync that failed
};

// Notes `path`, just made in the open folder `folder`, if syncing that
// folder fails (after retrying an interrupted sync). True when the sync
// went through.
bool SyncMade(int folder, Unsynced::Kind kind, const std::string& path) noexcept;

// The same for a sync that the caller ran itself.
void NoteUnsynced(Unsynced::Kind kind, const std::string& path, int error) noexcept;

// Everything noted since the last call, in order, once each, leaving out
// what is no longer there (an import that took its file back).
[[nodiscard]] std::vector<Unsynced> TakeUnsynced();

}  // namespace cipherdesk::kernel
