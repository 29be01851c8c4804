#pragma once
// The guard around one command's run.

#include "cli/commands/commands.h"
#include "cli/support/console.h"
#include "cli/support/key_notes.h"

namespace cipherdesk::cli {

// Runs one command's steps and turns what they raise into the printed error
// and a failure status: no error of the toolkit, and no shortage of memory,
// ends the program without a word. After the command's own messages come
// the notes on the user's keys (key_notes.h).
template <typename Steps>
int Guarded(Steps&& steps, const CommandOptions& options, bool announceContainer = false) {
  // Every procedure opens the key container, the password mode's too.
  if (!KeyWorkPossible()) return kExitFailure;
  const KeyNotes notes(announceContainer, options.quiet);
  int status = kExitFailure;
  try {
    status = steps();
  } catch (...) {
    PrintCurrentException();
  }
  notes.Print();
  return status;
}

}  // namespace cipherdesk::cli
