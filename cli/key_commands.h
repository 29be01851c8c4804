#pragma once
// `cipherdesk-cli key show | export | import`: the user's key pairs, their
// fingerprints, a passphrase-protected backup and its restoring; and the
// lines the other commands add about keys.

#include <optional>
#include <string>

#include "cli/terminal.h"

namespace cipherdesk::cli {

// Where a passphrase comes from: a file's first line, standard input's first
// line, or (neither given) a question on the terminal.
struct PassphraseChoice {
  std::optional<std::string> file;
  bool fromStdin = false;
};

// Whether keys and ciphers can be used at all: OpenSSL's providers load, and
// the user has a login name, which names the key container. Otherwise says
// why, and the command does nothing.
[[nodiscard]] bool KeyWorkPossible();

[[nodiscard]] int RunKeyShow();
[[nodiscard]] int RunKeyExport(const std::string& out, const PassphraseChoice& passphrase, Terminal& terminal);
[[nodiscard]] int RunKeyImport(const std::string& file, const PassphraseChoice& passphrase, Terminal& terminal);

// Lives around a run of the procedures. Made before it: forgets earlier key
// refusals and notes whether the key container is complete. Gone after it,
// after their messages: prints why a stored pair was refused, if one was,
// and, when `alwaysHint` or the run completed the container, where the keys
// are and how to back them up.
class KeyNotes {
 public:
  // `quiet`: the note on the container's folder is left out (a refusal is
  // an error and always shown).
  explicit KeyNotes(bool alwaysHint = false, bool quiet = false);
  ~KeyNotes();
  KeyNotes(const KeyNotes&) = delete;
  KeyNotes& operator=(const KeyNotes&) = delete;

 private:
  void Print() const;

  bool alwaysHint_;
  bool quiet_;
  bool readyBefore_;
};

}  // namespace cipherdesk::cli
