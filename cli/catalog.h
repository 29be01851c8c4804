#pragma once
// Everything the command line says, in English and in Traditional Chinese:
// its own messages, and the English forms of the procedures' messages, keyed
// by the procedures' message ids so that the procedures keep their one copy
// of each text. In Traditional Chinese the procedures' texts are printed
// exactly as they show them.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/language.h"
#include "crypto/messages.h"
#include "platform/cryptoapi/key_backup.h"
#include "platform/cryptoapi/key_store.h"
#include "platform/kernel/data_home_check.h"
#include "platform/toolkit/byte_string.h"

namespace cipherdesk::cli {

// The command line's own messages.
enum class Say {
  kPasswordPrompt,
  kConfirmPrompt,
  kPasswordsDiffer,
  kNoTerminalForPassword,
  kEmptyPassword,
  kPasswordFormWarning,
  kDestinationExists,
  kDestinationAppeared,
  kDestinationChanged,
  kFolderNotSynced,
  kWarning,
  kContainerNotConfirmed,
  kNoLoginName,
  kNoCryptography,
  kCiphertextToTerminal,
  kBinaryToTerminal,
  kKeyHeaderWithPassword,
  kNoKeyHeaderHint,
  kInputTooLarge,
  kCannotReadInput,
  kCannotWriteOutput,
  kCannotInspectSource,
  kUnknownCommandSuggestion,
  kUnknownCommand,
  kOutOfMemory,
  kInternalError,
  kUnknownError,
  kHoldsZeroByte,
  kNotUtf8,
  kNotInCodePage,
  kTheText,
  kTheHexText,
  kStandardInput,
  kStandardOutput,
  kTheTerminal,
  kPartialOutput,
  kKeyStoreFolder,
  kFolderNotAFolder,
  kFolderOwnedByAnotherUser,
  kFolderWritableByOthers,
  kFolderIsSymbolicLink,
  kFolderOpenToOthers,
  kCannotReadPassword,
  kCannotReadPassphrase,
  kPasswordTooLong,
  kPassphraseTooLong,
  kPasswordHoldsZeroByte,
  kPassphraseHoldsZeroByte,
  kCannotOpenPasswordFile,
  kCannotOpenPassphraseFile,
  kQuotedName,
  kNoTerminal,
  kCannotTurnOffEcho,
  kSeeHelp,
  kNoDataFolder,
  kPassphrasePrompt,
  kPassphraseAgainPrompt,
  kPassphraseOptionsHint,
  kPassphrasesDiffer,
  kEmptyPassphrase,
  kNoKeyContainerYet,
  kBackupExists,
  kBackedUp,
  kRestored,
  kAlreadyHeld,
  kHoldsOtherPairs,
  kSignaturePairName,
  kExchangePairName,
  kPairsCompared,
  kMoveAside,
  kNothingChanged,
  kNoPair,
  kFirstKey,
  kSecondKey,
  kNoContainerAt,
  kPairMissing,
  kStoreRefusesContainer,
  kPairDamaged,
  kPairUnused,
  kContainerUnreadable,
  kContainerUnreadableBecause,
  kEmptyPassphraseForBackup,
  kCannotEncryptPair,
  kCannotWriteBackup,
  kCannotOpenBackup,
  kCannotReadBackup,
  kBackupTooLarge,
  kWrongBlockCount,
  kCannotDecryptPair,
  kBackupPairUnusable,
  kBackupPairTooCostly,
  kIterationCount,
  kScryptCost,
  kSameKeyTwice,
  kKeyContainerBackup,
  kProgress,
  kProgressRate,
  kCount
};

// The text of `what`, each "{}" replaced by the next of `args`.
[[nodiscard]] std::string Text(Say what, Language language, std::initializer_list<std::string_view> args = {});

// The system's reason for a failure (an errno value): strerror's text in
// English, the catalog's own in Traditional Chinese.
[[nodiscard]] std::string SystemReason(int error, Language language);
[[nodiscard]] inline std::string SystemReason(int error) { return SystemReason(error, RunLanguage()); }

// Why the data home's check refused a folder, one clause naming the folder.
[[nodiscard]] std::string FolderRefusalText(const kernel::FolderRefusal& refusal, Language language);

// Why a stored key pair was refused, one line naming its file.
[[nodiscard]] std::string KeyRefusalText(const cryptoapi::KeyRefusal& refusal, Language language);

// What is wrong with a stored or a backed-up key pair, after "holds" or "is".
[[nodiscard]] std::string UnusableKeyText(const cryptoapi::UnusableKey& key, Language language);

// Why a key command could not use the key container or a backup, one line.
[[nodiscard]] std::string BackupProblemText(const cryptoapi::BackupProblem& problem, Language language);

// A command line that could not be parsed, as the parser reports it: what
// kind of mistake, the names it concerns, and the parser's own English text.
struct UsageError {
  enum class Kind {
    kUnexpectedArguments,  // subjects: the arguments
    kMissingSubcommand,
    kMissingArgument,      // subjects: the option or argument
    kMissingValue,         // subjects: the option
    kExcludes,             // subjects: the option given, the one it excludes
    kRequires,             // subjects: the option given, the one it needs
    kInvalidValue,         // subjects: the option
    kOther,
  };
  Kind kind = Kind::kOther;
  std::vector<std::string> subjects;
  std::string englishText;
};

// The line for a usage error, ending with where to find help. English keeps
// the parser's own text.
[[nodiscard]] std::string UsageErrorText(const UsageError& error, Language language);

// What a procedure's message refers to: the names of its source and its
// destination as the user gave them.
struct MessageRoles {
  std::string source;
  std::string destination;
  // The two procedures share some texts ("記憶體不足！"); the running one's
  // meaning is told.
  bool decrypting = false;
};

// What a message a procedure showed tells.
enum class MessageKind {
  kFailure,     // everything not listed below, unknown texts included
  kNotice,      // the key container setup says what it creates
  kCompletion,  // "檔案加密作業完成！" and its decryption twin
};

[[nodiscard]] MessageKind KindOf(const ByteString& shown);

// The line to print for a message a procedure showed (code page 950):
// UTF-8, without the program's prefix and without the line feed.
[[nodiscard]] std::string ProcedureLine(const ByteString& shown, Language language, const MessageRoles& roles);

}  // namespace cipherdesk::cli
