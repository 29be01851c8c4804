#pragma once
// The lines a command adds about the user's keys, after its own messages:
// why a stored pair was refused, and where a key container made by the run
// lies and how to back it up.

namespace cipherdesk::cli {

class KeyNotes {
 public:
  // Made before the run: forgets earlier key refusals and notes whether the
  // key container is complete. `alwaysHint`: where the keys are is told
  // even when the container was complete before; `quiet`: it is not told
  // at all (a refusal is an error and always shown).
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
