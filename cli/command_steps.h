#pragma once
// Steps the commands share: the guard around a run, standard input and
// output, the judgement of the data's form before decrypting, and the
// options several commands declare alike.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/catalog.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/key_notes.h"
#include "platform/toolkit/byte_string.h"

namespace cipherdesk::cli {

// Runs one command's steps and turns what they raise into the printed error
// and a failure status: no error of the toolkit, and no shortage of memory,
// ends the program without a word. After the command's own messages come
// the notes on the user's keys (key_notes.h).
template <typename Steps>
int Guarded(Steps&& steps, const CommandOptions& options, bool announceContainer = false) {
  // Every procedure opens the key container, the password form's too.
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

// -p, --password-file and (where standard input is free) --password-stdin;
// `encrypting`: -p asks twice.
void DeclarePasswordOptions(OptionList& options, SecretSource& choice, bool allowStdin, bool encrypting);
void DeclareQuiet(OptionList& options, bool& quiet);
// --compat WHICH (compat_option.h).
void DeclareCompat(OptionList& options, CompatChoice& compat);

[[nodiscard]] Terminal& TerminalOf(const CommandOptions& options);

// A catalog text in the run's language.
[[nodiscard]] std::string Shown(Say what);

[[nodiscard]] bool StandardOutputIsTerminal();

// All of standard input, at most the text commands' limit; nullopt after
// saying why not.
[[nodiscard]] std::optional<std::string> ReadStandardInput();
// False after saying why.
[[nodiscard]] bool WriteStandardOutput(std::string_view data);

// A terminal text (UTF-8) as the system's code page 950 bytes, or nothing
// after saying which character cannot be held; `what` names the text.
[[nodiscard]] std::optional<ByteString> ToSystemText(const std::string& utf8, const std::string& what);

// The first bytes of a hex text, when it starts as a valid one.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> FirstBytesOfHex(const ByteString& hexText);

// Decides, before decrypting, whether the data (its first bytes, when they
// could be read) suits the choice of password, so that the first words are
// the right ones: key-header data with a password, or password data without
// one, is refused in one line naming the source; true to go on.
// `stdinOffered`: the command takes --password-stdin.
[[nodiscard]] bool SuitsPasswordChoice(const std::optional<std::vector<std::uint8_t>>& start, bool passwordGiven,
                                       const std::string& sourceName, bool stdinOffered);

// Before decrypting key-header data: true when there is a key container to
// open it with, and a key in it for the data (`start`, its first bytes when
// they could be read) as far as its length tells. Otherwise says what is
// missing, and how to restore it, and false: a decryption makes no keys,
// and new ones would open nothing.
[[nodiscard]] bool KeyContainerToDecryptWith(const std::string& sourceName,
                                             const std::optional<std::vector<std::uint8_t>>& start);

// After a failed decryption of key-header data: when no key of the user's
// container is as long as the one the data was wrapped for, the data came
// from elsewhere (the platform, most often), and the way in is key import.
void HintAtMissingKey(const std::optional<std::vector<std::uint8_t>>& start, const std::string& sourceName);

// The warning on the password form's shared keystream, unless quiet.
void WarnOfPasswordForm(const CommandOptions& options, const LoadedPassword& password);

}  // namespace cipherdesk::cli
