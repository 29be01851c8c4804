#pragma once
// The lines a command adds about the user's keys, after its own messages:
// why a stored pair was refused, and where a key container made by the run
// lies and how to back it up.

#include <string>

namespace cipherdesk::cli {

// Whether keys and ciphers can be used at all: OpenSSL's providers load, and
// the user has a login name, which names the key container. Otherwise says
// why, and the command does nothing.
[[nodiscard]] bool KeyWorkPossible();

// Each file and folder the run made whose folder could not be synced: made,
// said with a warning (platform/kernel/unsynced_notes.h). The command line
// calls it once a command is done.
void WarnOfUnsynced() noexcept;

class KeyNotes {
 public:
  // Made before the run: forgets earlier key refusals and notes whether the
  // key container is complete. Where the keys are is told when the run made
  // them, `quiet` or not; `alwaysHint`: also when the container was complete
  // before, unless `quiet` (a refusal is an error and always shown).
  explicit KeyNotes(bool alwaysHint = false, bool quiet = false);

  // Called after the run's own messages. Only notes: whatever goes wrong
  // here leaves the run's outcome as it is, so it never throws.
  void Print() const noexcept;

 private:
  void PrintLines() const;

  bool alwaysHint_;
  bool quiet_;
  bool readyBefore_;
};

}  // namespace cipherdesk::cli
