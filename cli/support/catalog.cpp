#include "cli/support/catalog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/kernel/codepage950.h"
#include "platform/kernel/data_home_check.h"
#include "platform/keys/rsa_key.h"
#include "platform/keys/store_location.h"
#include "platform/toolkit/file_stream.h"

#include "catalog/files.h"
#include "catalog/forms.h"
#include "catalog/keys.h"
#include "catalog/procedures.h"
#include "catalog/shared.h"
#include "catalog/texts.h"
#include "catalog/usage.h"

namespace cipherdesk::cli {
namespace {

using catalog::Both;
using catalog::FileForms;
using catalog::Forms;
using catalog::KeyForms;
using catalog::ProcedureEntry;
using catalog::ProcedureForms;
using catalog::SharedForms;
using catalog::TextForms;
using catalog::UsageForms;

// The text of `format` with each "{N}" replaced by args[N].
std::string Filled(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string text;
  text.reserve(format.size());
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '{' && i + 2 < format.size() && format[i + 2] == '}') {
      const std::size_t n = static_cast<std::size_t>(format[i + 1] - '0');
      if (n < args.size()) text += args.begin()[n];
      i += 2;
    } else {
      text += format[i];
    }
  }
  return text;
}

// Each message's forms, from the table of its command group.
constexpr std::optional<Forms> FormsOf(Say what) {
  for (std::optional<Forms> (*group)(Say) : {SharedForms, FileForms, TextForms, KeyForms, UsageForms}) {
    if (const std::optional<Forms> forms = group(what)) return forms;
  }
  return std::nullopt;
}

// Every message has its forms in exactly one group's table: a message
// without them, or with two, does not build.
consteval bool EachMessageInOneGroup() {
  for (int n = 0; n < static_cast<int>(Say::kCount); ++n) {
    const auto what = static_cast<Say>(n);
    int found = 0;
    for (std::optional<Forms> (*group)(Say) : {SharedForms, FileForms, TextForms, KeyForms, UsageForms}) {
      if (group(what)) ++found;
    }
    if (found != 1) return false;
  }
  return true;
}
static_assert(EachMessageInOneGroup(), "a message has its forms in no group's table, or in two");

constexpr Forms OwnForms(Say what) { return FormsOf(what).value_or(Forms{}); }

// The system's reasons for the failures a user meets, in both languages;
// English keeps the C library's own words for every other.
struct ReasonForms {
  int error;
  Forms forms;
};

constexpr ReasonForms kReasons[] = {
    {ENOENT, Both("No such file or directory", "沒有此一檔案或目錄")},
    {EACCES, Both("Permission denied", "權限不足")},
    {EPERM, Both("Operation not permitted", "不允許此項操作")},
    {EEXIST, Both("File exists", "檔案已存在")},
    {EISDIR, Both("Is a directory", "是一個目錄")},
    {ENOTDIR, Both("Not a directory", "不是一個目錄")},
    {ELOOP, Both("Too many levels of symbolic links", "符號連結的層數過多")},
    {ENOSPC, Both("No space left on device", "裝置上已無空間")},
    {EDQUOT, Both("Disk quota exceeded", "超過磁碟配額")},
    {EROFS, Both("Read-only file system", "唯讀的檔案系統")},
    {EIO, Both("Input/output error", "輸入／輸出錯誤")},
    {ENXIO, Both("No such device or address", "沒有此一裝置或位址")},
    {ENOTTY, Both("Inappropriate ioctl for device", "該裝置不支援此項操作")},
    {EBADF, Both("Bad file descriptor", "無效的檔案描述子")},
    {EINVAL, Both("Invalid argument", "無效的引數")},
    {ENOMEM, Both("Cannot allocate memory", "記憶體不足")},
    {EFBIG, Both("File too large", "檔案過大")},
    {EMFILE, Both("Too many open files", "開啟的檔案過多")},
    {ENFILE, Both("Too many open files in system", "開啟的檔案過多")},
    {ENAMETOOLONG, Both("File name too long", "檔名過長")},
    {EPIPE, Both("Broken pipe", "管線已中斷")},
    {EBUSY, Both("Device or resource busy", "裝置或資源忙碌中")},
    {EAGAIN, Both("Resource temporarily unavailable", "資源暫時無法取得")},
};

std::string_view In(const Forms& forms, Language language) {
  return language == Language::kEnglish ? forms.english : forms.chinese;
}

// "cannot open or create your key container in FOLDER", and what is wrong
// with the folder when that can be told.
std::string KeyStoreRefusal(Language language) {
  const std::optional<std::string> dataHome = cryptoapi::ResolveDataHome();
  if (!dataHome) return Text(Say::kKeyStoreFolder, language, {"$XDG_DATA_HOME/cipherdesk/keys"});
  std::string line = Text(Say::kKeyStoreFolder, language, {*dataHome + "/cipherdesk/keys"});
  // The data home's own check says which folder it refused and why.
  if (const std::optional<kernel::FolderRefusal>& refusal = kernel::LastDataHomeRefusal()) {
    return Text(Say::kWithReason, language, {line, FolderRefusalText(*refusal, language)});
  }
  return line;
}

// A message's value as its text shows it: the error number as "%x" writes
// it, or the container's name.
std::string ValueText(const messages::Message& message) {
  if (messages::Text(message.id).find("%s") != ByteString::npos) return cp950::ToUtf8(message.name);
  char number[16];
  std::snprintf(number, sizeof number, "%x", static_cast<unsigned>(message.error));
  return number;
}

std::string WithoutLineFeed(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

std::string_view Format(Say what, Language language) noexcept { return In(OwnForms(what), language); }

std::string Text(Say what, Language language, std::initializer_list<std::string_view> args) {
  return Filled(Format(what, language), args);
}

std::string Text(const Words& words, Language language) {
  const std::string_view format = Format(words.what, language);
  std::string text;
  text.reserve(format.size());
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '{' && i + 2 < format.size() && format[i + 2] == '}') {
      const auto n = static_cast<std::size_t>(format[i + 1] - '0');
      if (n < words.args.size()) text += words.args[n];
      i += 2;
    } else {
      text += format[i];
    }
  }
  return text;
}

std::string SystemReason(int error, Language language) {
  for (const ReasonForms& reason : kReasons) {
    if (reason.error == error) return std::string(In(reason.forms, language));
  }
  if (language == Language::kEnglish) return std::strerror(error);
  return Text(Say::kOtherSystemError, language, {std::to_string(error)});
}

std::string FolderRefusalText(const kernel::FolderRefusal& refusal, Language language) {
  using Reason = kernel::FolderRefusal::Reason;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", refusal.mode & 07777U);
  switch (refusal.reason) {
    case Reason::kNotAFolder:
      return Text(Say::kFolderNotAFolder, language, {refusal.path});
    case Reason::kOwnedByAnotherUser:
      return Text(Say::kFolderOwnedByAnotherUser, language, {refusal.path, std::to_string(refusal.owner)});
    case Reason::kWritableByOthers:
      return Text(Say::kFolderWritableByOthers, language, {refusal.path, mode});
    case Reason::kSymbolicLink:
      return Text(Say::kFolderIsSymbolicLink, language, {refusal.path});
    case Reason::kOpenToOthers:
      return Text(Say::kFolderOpenToOthers, language, {refusal.path, mode});
    case Reason::kFileOpenToOthers:
      return Text(Say::kFileOpenToOthers, language, {refusal.path, mode});
  }
  return refusal.path;
}

std::string UnusableKeyText(const cryptoapi::UnusableKey& key, Language language) {
  const std::string minimum = std::to_string(key.minBits);
  const std::string maximum = std::to_string(cryptoapi::RsaKeyPair::kMaxBits);
  const std::string bits = std::to_string(key.bits);
  if (key.algorithm != "RSA") return Text(Say::kKeyNotRsa, language, {key.algorithm, minimum, maximum});
  if (key.bits < key.minBits) return Text(Say::kKeyTooWeak, language, {bits, minimum});
  return Text(Say::kKeyTooLarge, language, {bits, maximum});
}

std::string KeyRefusalText(const cryptoapi::KeyRefusal& refusal, Language language) {
  return Text(Say::kKeyRefused, language, {refusal.file, UnusableKeyText(refusal.key, language)});
}

namespace {

// How costly a refused key derivation is, e.g. "2147483647 iterations".
// Refused for parameters no derivation can run with, rather than their cost.
bool Malformed(const cryptoapi::BackupProblem& problem) {
  return problem.derivation.kind == cryptoapi::KeyDerivationCost::Kind::kMalformed;
}

std::string DerivationCostText(const cryptoapi::KeyDerivationCost& cost, Language language) {
  if (cost.kind == cryptoapi::KeyDerivationCost::Kind::kScrypt) {
    return Text(Say::kScryptCost, language, {std::to_string(cost.n), std::to_string(cost.r), std::to_string(cost.p)});
  }
  return Text(Say::kIterationCount, language, {std::to_string(cost.iterations)});
}

}  // namespace

std::string BackupProblemText(const cryptoapi::BackupProblem& problem, Language language) {
  using What = cryptoapi::BackupProblem::What;
  const bool signature = problem.kind == cryptoapi::PairKind::Signature;
  const std::string kind = Text(signature ? Say::kSignaturePairName : Say::kExchangePairName, language);
  const std::string ordinal = Text(signature ? Say::kFirstKey : Say::kSecondKey, language);
  switch (problem.what) {
    case What::kNoContainer:
      return Text(Say::kNoContainerAt, language, {problem.path});
    case What::kPairMissing:
      return Text(Say::kPairMissing, language, {problem.path, kind, problem.file});
    case What::kStoreRefused:
      return Text(Say::kStoreRefusesContainer, language, {problem.path});
    case What::kPairDamaged:
      return Text(Say::kPairDamaged, language, {problem.file});
    case What::kPairRefused:
      return KeyRefusalText(problem.refusal, language);
    case What::kPairUnused:
      return Text(Say::kPairUnused, language, {problem.file});
    case What::kStoreUnreadable: {
      if (problem.systemError != 0) {
        return Text(Say::kContainerUnreadableBecause, language,
                    {problem.path, SystemReason(problem.systemError, language)});
      }
      char number[16];
      std::snprintf(number, sizeof number, "%x", static_cast<unsigned>(problem.storeError));
      return Text(Say::kContainerUnreadable, language, {problem.path, number});
    }
    case What::kEmptyPassphrase:
      return Text(Say::kEmptyPassphraseForBackup, language);
    case What::kCannotEncryptPair:
      return Text(Say::kCannotEncryptPair, language, {kind});
    case What::kBackupExists:
      return Text(Say::kBackupExists, language, {problem.path});
    case What::kCannotWriteBackup:
      return Text(Say::kCannotWriteBackup, language, {problem.path, SystemReason(problem.systemError, language)});
    case What::kCannotOpenBackup:
      return Text(Say::kCannotOpenBackup, language, {problem.path, SystemReason(problem.systemError, language)});
    case What::kCannotReadBackup:
      return Text(Say::kCannotReadBackup, language, {problem.path, SystemReason(problem.systemError, language)});
    case What::kBackupTooLarge:
      return Text(Say::kBackupTooLarge, language, {problem.path});
    case What::kWrongBlockCount:
      return Text(Say::kWrongBlockCount, language, {problem.path, std::to_string(problem.count)});
    case What::kCannotDecryptPair:
      return Text(Say::kCannotDecryptPair, language, {ordinal, kind, problem.path});
    case What::kBackupPairUnusable:
      return Text(Say::kBackupPairUnusable, language,
                  {ordinal, kind, problem.path, UnusableKeyText(problem.refusal.key, language)});
    case What::kBackupPairTooCostly:
      if (Malformed(problem)) return Text(Say::kBackupPairMalformed, language, {ordinal, kind, problem.path});
      return Text(Say::kBackupPairTooCostly, language,
                  {ordinal, kind, problem.path, DerivationCostText(problem.derivation, language)});
    case What::kCannotDecryptKey:
      return Text(Say::kCannotDecryptKey, language, {std::to_string(problem.count), problem.path});
    case What::kBackupKeyUnusable:
      return Text(Say::kBackupKeyUnusable, language,
                  {std::to_string(problem.count), problem.path, UnusableKeyText(problem.refusal.key, language)});
    case What::kBackupKeyTooCostly:
      if (Malformed(problem))
        return Text(Say::kBackupKeyMalformed, language, {std::to_string(problem.count), problem.path});
      return Text(Say::kBackupKeyTooCostly, language,
                  {std::to_string(problem.count), problem.path, DerivationCostText(problem.derivation, language)});
    case What::kUnrecognisedKeyFile:
      return Text(Say::kUnrecognisedKeyFile, language, {problem.path});
    case What::kPublicKeyOnly:
      return Text(Say::kPublicKeyOnly, language, {problem.path});
    case What::kKeyFileDamaged:
      return Text(Say::kKeyFileDamaged, language, {problem.path, problem.file});
    case What::kKeyFilePassphrase:
      return Text(Say::kKeyFilePassphrase, language, {problem.file, problem.path});
    case What::kKeyFileUnusable:
      return Text(Say::kKeyFileUnusable, language, {problem.path, UnusableKeyText(problem.refusal.key, language)});
    case What::kKeyFileTooCostly:
      if (Malformed(problem)) return Text(Say::kKeyFileMalformed, language, {problem.path});
      return Text(Say::kKeyFileTooCostly, language, {problem.path, DerivationCostText(problem.derivation, language)});
    case What::kNoPassphrase:
      return {};  // its source has said why
    case What::kOutOfMemory:
      return Text(Say::kNotEnoughMemoryToRead, language, {problem.path});
    case What::kCannotStoreKey: {
      char number[16];
      std::snprintf(number, sizeof number, "%x", static_cast<unsigned>(problem.storeError));
      const std::string line = Text(Say::kCannotStoreKey, language, {problem.path, number});
      // The system's reason, when the store kept one (a full disk, no file
      // descriptor left).
      if (problem.systemError == 0) return line;
      return Text(Say::kWithReason, language, {line, SystemReason(problem.systemError, language)});
    }
    case What::kDecryptOnlyUnreadable:
      return Text(Say::kDecryptOnlyUnreadable, language, {problem.file});
    case What::kSameKeyTwice:
      return Text(Say::kSameKeyTwice, language, {problem.path});
  }
  return problem.path;
}

std::string UsageErrorText(const UsageError& error, Language language) {
  using Kind = UsageError::Kind;
  const auto subject = [&error](std::size_t n) -> std::string_view {
    return n < error.subjects.size() ? std::string_view(error.subjects[n]) : std::string_view();
  };
  const bool suggested = error.subjects.size() > 2;
  std::string choices;
  for (const std::string& choice : error.choices) {
    if (!choices.empty()) choices += Format(Say::kListSeparator, language);
    choices += Text(Say::kQuotedName, language, {choice});
  }
  std::string line;
  switch (error.kind) {
    case Kind::kUnknownCommand:
      // Says itself where the commands are listed.
      return error.subjects.size() > 1 ? Text(Say::kUnknownCommandSuggestion, language, {subject(0), subject(1)})
                                       : Text(Say::kUnknownCommand, language, {subject(0)});
    case Kind::kUnknownOption:
      line = suggested ? Text(Say::kUnknownOptionSuggestion, language, {subject(0), subject(1), subject(2)})
                       : Text(Say::kUnknownOption, language, {subject(0), subject(1)});
      break;
    case Kind::kUnknownAction:
      line = suggested ? Text(Say::kUnknownActionSuggestion, language, {subject(0), subject(1), subject(2)})
                       : Text(Say::kUnknownAction, language, {subject(0), subject(1), choices});
      break;
    case Kind::kMissingAction:
      line = Text(Say::kMissingAction, language, {subject(0), choices});
      break;
    case Kind::kMissingCommand:
      line = Text(Say::kMissingCommand, language);
      break;
    case Kind::kMissingArgument:
      line = Text(Say::kMissingArgument, language, {subject(0)});
      break;
    case Kind::kMissingValue:
      line = Text(Say::kMissingValue, language, {subject(0), subject(1)});
      break;
    case Kind::kFlagWithValue:
      line = Text(Say::kFlagWithValue, language, {subject(0)});
      break;
    case Kind::kUnexpectedArgument:
      line = Text(Say::kUnexpectedArgument, language, {subject(0)});
      break;
    case Kind::kExcludes:
      line = Text(Say::kExcludes, language, {subject(0), subject(1)});
      break;
    case Kind::kStandardInputTwice:
      line = Text(Say::kStandardInputTwice, language, {subject(0)});
      break;
    case Kind::kNeedsOption:
      line = Text(Say::kNeedsOption, language, {subject(0), subject(1)});
      break;
    case Kind::kInvalidWrap:
      line = Text(Say::kInvalidWrap, language, {subject(1)});
      break;
    case Kind::kUnreadable:
      line = Text(Say::kUnreadableCommandLine, language);
      break;
  }
  const std::string program = error.command.empty() ? "cipherdesk-cli" : "cipherdesk-cli " + error.command;
  return Text(Say::kSeeCommandHelp, language, {line, program});
}

MessageKind KindOf(messages::Id id) {
  using messages::Id;
  switch (id) {
    case Id::kEncryptDone:
    case Id::kDecryptDone:
      return MessageKind::kCompletion;
    case Id::kSetupContainerCreated:
    case Id::kSetupSignatureCreating:
    case Id::kSetupExchangeCreating:
      return MessageKind::kNotice;
    default:
      return MessageKind::kFailure;
  }
}

namespace {

// A line about the key container with what the store refused and why, when
// its error was a refusal and the store said which folder or file it was.
std::string WithStoreRefusal(std::string line, const messages::Message& message, Language language) {
  const std::optional<kernel::FolderRefusal>& refusal = kernel::LastDataHomeRefusal();
  if (message.error != NTE_PERM || !refusal) return line;
  return Text(Say::kWithReason, language, {line, FolderRefusalText(*refusal, language)});
}

std::string ProcedureLineWithoutRefusal(const messages::Message& message, Language language,
                                        const MessageRoles& roles) {
  const ProcedureForms forms = ProcedureEntry(message.id);
  const std::string value = ValueText(message);
  if (language == Language::kEnglish) return Filled(forms.english, {roles.source, roles.destination, value});
  if (!forms.chinese.empty()) return Filled(forms.chinese, {roles.source, roles.destination, value});
  // The system's text exactly; a failure after the file it concerns (the
  // completion says itself what was done).
  std::string line = WithoutLineFeed(cp950::ToUtf8(messages::Render(message)));
  if (KindOf(message.id) == MessageKind::kCompletion) return line;
  const bool namesDestination = forms.english.find("{1}") != std::string_view::npos;
  const bool namesSource = forms.english.find("{0}") != std::string_view::npos;
  const std::string& file = namesDestination ? roles.destination : roles.source;
  if ((namesDestination || namesSource) && !file.empty()) return Text(Say::kWithReason, language, {file, line});
  return line;
}

// A line saying the output could not be written, with the system's reason
// (a full disk, a quota, an I/O error) when the file stream kept one.
std::string WithOutputFailure(std::string line, const messages::Message& message, Language language) {
  using messages::Id;
  const bool writing = message.id == Id::kEncryptWriteLength || message.id == Id::kEncryptWriteBlob ||
                       message.id == Id::kEncryptWrite || message.id == Id::kDecryptWrite;
  const int failure = toolkit::LastOutputFailure();
  if (!writing || failure == 0) return line;
  return Text(Say::kWithReason, language, {line, SystemReason(failure, language)});
}

}  // namespace

std::string ProcedureLine(const messages::Message& message, Language language, const MessageRoles& roles) {
  if (message.id == messages::Id::kSetupContainerFailed) return KeyStoreRefusal(language);
  std::string line = ProcedureLineWithoutRefusal(message, language, roles);
  return WithOutputFailure(WithStoreRefusal(std::move(line), message, language), message, language);
}

}  // namespace cipherdesk::cli
