#pragma once
// What a destination was when a caller looked at it, before the run that
// writes it (the command line looks before it asks for a password, which may
// take a while). While the check lives, the file stream that creates this
// destination holds to what it found:
// - nothing there: the output is made new; a file or a link that took the
//   name meanwhile makes the run fail with "File exists" and stays as it is;
// - a file (through links that may be followed): only that very file is
//   replaced; if another took its place, the run fails and replaces nothing.
// The check then learns how the stream's commit went. Without a check a
// stream holds to what it finds when it is made.

#include "platform/toolkit/byte_string.h"

namespace cipherdesk::toolkit {

class DestinationCheck {
 public:
  enum class Outcome {
    kNotCommitted,     // no commit yet, or none at all (the run failed before)
    kDone,             // the new file is in place, and on disk
    kPlacedNotSynced,  // in place, but its folder's sync failed (Error())
    kNameTaken,        // a new destination's name was taken meanwhile
    kChanged,          // another file took the checked one's place
    kFailed,           // the file could not be put in place (Error())
  };

  // Looks at `path` (a file stream's path) now.
  explicit DestinationCheck(const ByteString& path);
  ~DestinationCheck();
  DestinationCheck(const DestinationCheck&) = delete;
  DestinationCheck& operator=(const DestinationCheck&) = delete;

  // Something has the name: a file, a link (even one leading nowhere),
  // anything.
  [[nodiscard]] bool Exists() const noexcept { return exists_; }

  [[nodiscard]] Outcome CommitOutcome() const noexcept;
  // The system's error number behind kPlacedNotSynced or kFailed.
  [[nodiscard]] int CommitError() const noexcept;

 private:
  int id_ = 0;  // its entry among the live checks; 0: none
  bool exists_ = false;
};

}  // namespace cipherdesk::toolkit
