#pragma once
// One pass of a recrypt, from the old data to a new file that is not yet in
// place. The old data is decrypted into a pipe in memory (plaintext_pipe.h)
// on a thread of its own, and the encryption under the user's own exchange
// pair reads it from there into the content file of an atomic replacement
// of the very file that was read (platform/kernel/atomic_file.h), so that
// no byte of the plaintext is written anywhere. The new content is then
// decrypted again from that file and its plaintext compared with the first
// pass's, by their SHA-256, without keeping either. Putting it in place is
// the caller's, once it has judged the verdict.

#include <sys/stat.h>

#include <memory>
#include <string>

#include "crypto/procedure_choices.h"
#include "crypto/procedure_messages.h"
#include "platform/kernel/atomic_file.h"
#include "sense/plaintext_check.h"

namespace cipherdesk::cli {

// The file being recrypted, as it was checked: held open, with its folder.
struct CheckedFile {
  std::string path;  // as given, for messages
  kernel::UniqueFd folder;
  std::string name;  // in the folder
  kernel::UniqueFd fd;
  struct stat status {};
};

struct RecryptPass {
  enum class Outcome {
    kWritten,      // new content ready, shown to decrypt to the same plaintext
    kFailed,       // a procedure failed or a file could not be had (said)
    kMismatch,     // the new content did not decrypt to the same plaintext
    kNoWorkspace,  // the content file could not be made (`error`)
  };
  Outcome outcome = Outcome::kFailed;
  int error = 0;
  sense::Verdict verdict;                       // on the old data's plaintext, when it decrypted
  std::unique_ptr<kernel::AtomicFile> content;  // kWritten: the new file, uncommitted
};

// Runs one pass over `file`: the old data read with `password` (null for
// the key-header form) and `oldData`'s choices, the new written under our
// own rules. The procedures' messages go to `messages` (which must take
// them from two threads one after the other: the decryption's are said
// once it has ended); what they raise is said too.
[[nodiscard]] RecryptPass RunRecryptPass(const CheckedFile& file, const char* password,
                                         const ProcedureChoices& oldData);

}  // namespace cipherdesk::cli
