#pragma once
// Everything the command line says, in English and in Traditional Chinese,
// from one catalog: its own messages, and its forms of the procedures'
// messages, keyed by the ids the procedures show them by. In Traditional
// Chinese the procedures' texts are printed exactly as they show them.
// Placeholders are numbered ("{0}", "{1}"), so a translation can put them
// in its own order.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/support/language.h"
#include "crypto/messages.h"
#include "platform/kernel/data_home_check.h"
#include "platform/keys/key_backup.h"
#include "platform/keys/key_store.h"
#include "platform/toolkit/byte_string.h"

namespace cipherdesk::cli {

// The command line's own messages.
enum class CatalogId {
  kPasswordPrompt,
  kConfirmPrompt,
  kPasswordsDiffer,
  kNoTerminalForPassword,
  kNoTerminalForTextPassword,
  kEmptyPassword,
  kSharedKeystreamWarning,
  kDestinationExists,
  kDestinationAppeared,
  kDestinationChanged,
  kFolderNotSynced,
  kNewFolderNotSynced,
  kWarning,
  kContainerNotConfirmed,
  kNoLoginName,
  kNoCryptography,
  kCiphertextToTerminal,
  kBinaryToTerminal,
  kTooLargeForTerminal,
  kKeyHeaderWithPassword,
  kPasswordDataWithoutPassword,
  kPasswordOptionsWithStdin,
  kPasswordOptionsWithoutStdin,
  kNoKeyContainerToDecrypt,
  kExchangePairMissing,
  kSenseRandomWithPassword,
  kSenseRandomWithCompat,
  kSenseFirstChunkWithoutCompat,
  kSenseFirstChunkWithCompat,
  kSenseFirstChunkOtherRuleUntried,
  kSenseFirstChunkEitherRule,
  kSenseRuleUntold,
  kReadAsContinuous,
  kReadAsRestarted,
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
  kFileOpenToOthers,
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
  kBackupPairMalformed,
  kIterationCount,
  kScryptCost,
  kSameKeyTwice,
  kKeyContainerBackup,
  kProgress,
  kProgressRate,
  kWithReason,
  kCannotOpenFile,
  kCannotCreateFile,
  kForeignEntryInSharedFolder,
  kChangedSinceChecked,
  kChangedWhileRead,
  kStreamWriteError,
  kSourceTooLarge,
  kKeyNotRsa,
  kKeyTooWeak,
  kKeyTooLarge,
  kKeyRefused,
  kOtherSystemError,
  kUnknownOption,
  kUnknownOptionSuggestion,
  kUnknownAction,
  kUnknownActionSuggestion,
  kMissingAction,
  kMissingCommand,
  kMissingArgument,
  kMissingValue,
  kFlagWithValue,
  kUnexpectedArgument,
  kExcludes,
  kNeedsOption,
  kStandardInputTwice,
  kUnreadableCommandLine,
  kInvalidWrap,
  kNotAHexDigit,
  kOddHexDigits,
  kHexTextTooLong,
  kZeroByteInPlaintext,
  kHelpZeroByteNote,
  kCannotOpenPublicKey,
  kCannotReadPublicKey,
  kNotAPublicKey,
  kPublicKeyExists,
  kCannotWritePublicKey,
  kPublicKeyExported,
  kRecipientTooWeak,
  kRecipientTooLong,
  kRecipientBadModulus,
  kRecipientEvenExponent,
  kRecipientSmallExponent,
  kRecipientFailsCheck,
  kSentToRecipient,
  kHelpPublic,
  kHelpPublicNote,
  kHelpCommentForOthers,
  kHelpShowFile,
  kHelpCommentCheckKey,
  kHelpRecipient,
  kHelpRecipientNote,
  kHelpCommentForBob,
  kHelpEncryptFilesSummary,
  kHelpDecryptFilesSummary,
  kHelpCommentDryRunFolder,
  kHelpCommentEveryEnCrypt,
  kHelpBatchPaths,
  kHelpRecursive,
  kHelpBatchForce,
  kHelpDryRun,
  kHelpNullSeparated,
  kHelpFileBatchNote,
  kSeeCommandHelp,
  kListSeparator,
  kHelpUsage,
  kHelpProgramSummary,
  kHelpCommands,
  kHelpArguments,
  kHelpOptions,
  kHelpOptionsPlaceholder,
  kHelpExample,
  kHelpExamples,
  kHelpHelpCommand,
  kHelpHelpOption,
  kHelpVersionOption,
  kHelpMore,
  kHelpExitStatus,
  kHelpInitSummary,
  kHelpEncryptSummary,
  kHelpDecryptSummary,
  kHelpEncryptTextSummary,
  kHelpDecryptTextSummary,
  kHelpKeySummary,
  kHelpKeyShowSummary,
  kHelpKeyExportSummary,
  kHelpKeyImportSummary,
  kHelpInspectSummary,
  kHelpRecryptSummary,
  kHelpEncryptSource,
  kHelpEncryptDestination,
  kHelpDecryptSource,
  kHelpDecryptDestination,
  kHelpEncryptForce,
  kHelpDecryptForce,
  kHelpDecryptTextForce,
  kHelpPasswordTwice,
  kHelpPasswordOnce,
  kHelpPasswordFile,
  kHelpPasswordStdin,
  kHelpCompat,
  kHelpQuiet,
  kHelpWrap,
  kHelpPassphraseFile,
  kHelpPassphraseStdin,
  kHelpOut,
  kHelpImportFile,
  kHelpInspectFiles,
  kHelpRecryptFiles,
  kHelpEncryptTextInput,
  kHelpDecryptTextInput,
  kHelpRecryptSteps,
  kHelpCommentOnlyYours,
  kHelpCommentAsksPassword,
  kHelpCommentWrapMail,
  kHelpCommentAsksTwice,
  kHelpCommentNewMachine,
  kHelpCommentPlatformKey,
  kHelpSharedKeystreamNote,
  kHelpWrongPasswordNote,
  kHelpPipeNote,
  kHelpFingerprintNote,
  kHelpBackupNote,
  kHelpImportNote,
  // The platform's data: decrypt-only keys, --compat, inspect, recrypt
  kCompatWarning,
  kCompatNeedsPassword,
  kCompatUnknown,
  kWrappedForMissingKey,
  kKeyImported,
  kKeyAlreadyKept,
  kKeyIsOwnPair,
  kWeakImportedKey,
  kDecryptOnlyLine,
  kDecryptOnlyRestored,
  kCannotDecryptKey,
  kBackupKeyUnusable,
  kBackupKeyTooCostly,
  kBackupKeyMalformed,
  kUnrecognisedKeyFile,
  kPublicKeyOnly,
  kKeyFileDamaged,
  kKeyFilePassphrase,
  kKeyFileUnusable,
  kKeyFileTooCostly,
  kKeyFileMalformed,
  kNotEnoughMemoryToRead,
  kCannotStoreKey,
  kDecryptOnlyUnreadable,
  kKeyPassphrasePrompt,
  kInspectKeyHeader,
  kInspectHeaderCut,
  kInspectOpenedByOwn,
  kInspectOpenedByDecryptOnly,
  kInspectOpenedForRecipient,
  kInspectNoKey,
  kInspectPasswordData,
  kInspectEmpty,
  kRecrypted,
  kRecryptAlreadyOwn,
  kRecryptLeftAsItWas,
  kRecryptNotRegular,
  kRecryptNeedsPassword,
  kRecryptMismatch,
  kRecryptChanged,
  kRecryptCannotReplace,
  kRecryptCannotWork,
  kRecryptNotSynced,
  kRecryptSummary,
  kRecryptRandom,
  kRecryptRandomWithCompat,
  kRecryptFirstChunkWithoutCompat,
  kRecryptFirstChunkWithCompat,
  kRecryptCannotShow,
  kRecryptKeptOriginal,
  kRecryptKeptExists,
  kRecryptCannotKeep,
  kRecryptEarlierWorkingFolder,
  kHelpRecryptForce,
  kHelpRecryptCheckNote,
  // Many files at once: encrypt-files, decrypt-files
  kBatchCannotOpen,
  kBatchIsFolder,
  kBatchCannotWalk,
  kBatchSkipped,
  kBatchWouldWrite,
  kBatchWouldSkip,
  kBatchSummary,
  kCount
};

// The text of `what`, each "{N}" replaced by args[N].
[[nodiscard]] std::string Text(CatalogId what, Language language, std::initializer_list<std::string_view> args = {});

// A catalog text and its arguments, to be said later in the run's language.
struct Words {
  Words() = default;
  Words(CatalogId said) : what(said) {}  // NOLINT(google-explicit-constructor): a text without arguments is its id
  Words(CatalogId said, std::vector<std::string> arguments) : what(said), args(std::move(arguments)) {}

  [[nodiscard]] bool Empty() const { return what == CatalogId::kCount; }

  CatalogId what = CatalogId::kCount;
  std::vector<std::string> args;
};

[[nodiscard]] std::string Text(const Words& words, Language language);

// A catalog text in the run's language.
[[nodiscard]] inline std::string Shown(CatalogId what) { return Text(what, RunLanguage()); }

// The form of `what` as it stands, placeholders unfilled; it needs no
// memory, for the lines said when there is none.
[[nodiscard]] std::string_view Format(CatalogId what, Language language) noexcept;

// The system's reason for a failure (an errno value) in the run's language.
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

// A command line that cannot be run, found before anything runs: what kind
// of mistake, and the names it concerns.
struct UsageError {
  enum class Kind {
    kUnknownCommand,      // subjects: the word; a near command's name, if any
    kUnknownOption,       // subjects: the option, the command; a near option's name, if any
    kUnknownAction,       // subjects: the action, the group; a near action's name, if any
    kMissingAction,       // subjects: the group
    kMissingCommand,      //
    kMissingArgument,     // subjects: the argument ("DST", "--out FILE")
    kMissingValue,        // subjects: the option, what its value is ("FILE")
    kFlagWithValue,       // subjects: the option
    kUnexpectedArgument,  // subjects: the argument
    kExcludes,            // subjects: the two options
    kInvalidWrap,         // subjects: the option, the value given (not a width)
    kStandardInputTwice,  // subjects: the option that reads standard input
    kNeedsOption,         // subjects: the option, the option it goes with
    kUnreadable,          // nothing more to tell
  };
  Kind kind = Kind::kUnreadable;
  std::vector<std::string> subjects;
  // kUnknownAction, kMissingAction: the group's actions.
  std::vector<std::string> choices;
  // The command whose help the error points to ("encrypt", "key export");
  // empty for the program's own.
  std::string command;
};

// The line for a usage error, ending with where to find the command's help.
[[nodiscard]] std::string UsageErrorText(const UsageError& error, Language language);

// What a procedure's message refers to: the names of its source and its
// destination as the user gave them.
struct MessageRoles {
  std::string source;
  std::string destination;
};

// What a message a procedure showed tells.
enum class MessageKind {
  kFailure,     // everything not listed below
  kNotice,      // the key container setup says what it creates
  kCompletion,  // "檔案加密作業完成！" and its decryption twin
};

[[nodiscard]] MessageKind KindOf(messages::Id id);

// The line to print for a message a procedure showed: UTF-8, without the
// program's prefix and without the line feed. In English the catalog's
// words; in Traditional Chinese the procedures' own texts exactly, after
// the name of the file they concern, and the setup's in Chinese words.
[[nodiscard]] std::string ProcedureLine(const messages::Message& message, Language language, const MessageRoles& roles);

}  // namespace cipherdesk::cli
