/*
 * Turns catalog ids, errno values, refusals and procedure messages into finished lines in English
 * or Traditional Chinese. An id is looked up across the group tables, one language's form is
 * picked and its numbered placeholders are filled. The longer functions choose an id and its
 * arguments from a problem's fields, and often pass one finished text as an argument of another.
 * Lines for procedure messages may also gain a reason from state kept outside the message, the
 * last data home refusal and the last output failure. That state is read when the line is built,
 * so a later operation could change what the line says.
 */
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

using catalog::EnglishAndChinese;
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
    // A placeholder is exactly three bytes with one character between the braces, so a text can
    // number ten arguments at most, {0} to {9}. A brace too near the end, or without its partner
    // two bytes on, is copied as text. Bytes of Chinese characters in UTF-8 are 0x80 or above and
    // cannot be mistaken for a brace.
    if (format[i] == '{' && i + 2 < format.size() && format[i + 2] == '}') {
      // A character below '0' wraps to a huge index and one above '9' gives at least 10, so
      // neither reads outside the arguments unless that many were passed. A placeholder without an
      // argument vanishes: with two arguments, "{2}" adds nothing.
      const std::size_t n = static_cast<std::size_t>(format[i + 1] - '0');
      if (n < args.size()) text += args.begin()[n];
      // Together with the loop's own step this passes the closing brace: from a '{' at 4, i
      // becomes 6 and then 7. The inserted argument is not scanned again, so a file named "{1}" is
      // printed as it is.
      i += 2;
    } else {
      text += format[i];
    }
  }
  return text;
}

// Each message's forms, from the table of its command group.
constexpr std::optional<Forms> FormsOf(CatalogId what) {
  // The first table that knows the id wins. The order of the tables makes no difference as long as
  // the assertion below holds.
  for (std::optional<Forms> (*group)(CatalogId) : {SharedForms, FileForms, TextForms, KeyForms, UsageForms}) {
    if (const std::optional<Forms> forms = group(what)) return forms;
  }
  return std::nullopt;
}

// Every message has its forms in exactly one group's table: a message
// without them, or with two, does not build.
consteval bool EachMessageInOneGroup() {
  // Relies on the enumerators running from 0 without gaps and on kCount being the last. An id
  // added after kCount would escape this check.
  for (int n = 0; n < static_cast<int>(CatalogId::kCount); ++n) {
    const auto what = static_cast<CatalogId>(n);
    int found = 0;
    for (std::optional<Forms> (*group)(CatalogId) : {SharedForms, FileForms, TextForms, KeyForms, UsageForms}) {
      if (group(what)) ++found;
    }
    if (found != 1) return false;
  }
  return true;
}
static_assert(EachMessageInOneGroup(), "a message has its forms in no group's table, or in two");

// The assertion gives each id below kCount its forms, so the default Forms serve only values
// outside that range, such as the kCount that an empty Words holds.
constexpr Forms OwnForms(CatalogId what) { return FormsOf(what).value_or(Forms{}); }

// The system's reasons for the failures a user meets, in both languages;
// English keeps the C library's own words for every other.
struct ReasonForms {
  int error;
  Forms forms;
};

// English is looked up here too, before strerror, so the listed reasons keep these words whatever
// locale the C library follows. An errno value missing from the table still gets a line, but in
// Chinese only a general one with the number.
constexpr ReasonForms kReasons[] = {
    {ENOENT, EnglishAndChinese("No such file or directory", "沒有此一檔案或目錄")},
    {EACCES, EnglishAndChinese("Permission denied", "權限不足")},
    {EPERM, EnglishAndChinese("Operation not permitted", "不允許此項操作")},
    {EEXIST, EnglishAndChinese("File exists", "檔案已存在")},
    {EISDIR, EnglishAndChinese("Is a directory", "是一個目錄")},
    {ENOTDIR, EnglishAndChinese("Not a directory", "不是一個目錄")},
    {ELOOP, EnglishAndChinese("Too many levels of symbolic links", "符號連結的層數過多")},
    {ENOSPC, EnglishAndChinese("No space left on device", "裝置上已無空間")},
    {EDQUOT, EnglishAndChinese("Disk quota exceeded", "超過磁碟配額")},
    {EROFS, EnglishAndChinese("Read-only file system", "唯讀的檔案系統")},
    {EIO, EnglishAndChinese("Input/output error", "輸入／輸出錯誤")},
    {ENXIO, EnglishAndChinese("No such device or address", "沒有此一裝置或位址")},
    {ENOTTY, EnglishAndChinese("Inappropriate ioctl for device", "該裝置不支援此項操作")},
    {EBADF, EnglishAndChinese("Bad file descriptor", "無效的檔案描述子")},
    {EINVAL, EnglishAndChinese("Invalid argument", "無效的引數")},
    {ENOMEM, EnglishAndChinese("Cannot allocate memory", "記憶體不足")},
    {EFBIG, EnglishAndChinese("File too large", "檔案過大")},
    {EMFILE, EnglishAndChinese("Too many open files", "開啟的檔案過多")},
    {ENFILE, EnglishAndChinese("Too many open files in system", "開啟的檔案過多")},
    {ENAMETOOLONG, EnglishAndChinese("File name too long", "檔名過長")},
    {EPIPE, EnglishAndChinese("Broken pipe", "管線已中斷")},
    {EBUSY, EnglishAndChinese("Device or resource busy", "裝置或資源忙碌中")},
    {EAGAIN, EnglishAndChinese("Resource temporarily unavailable", "資源暫時無法取得")},
};

// Any language other than English gets the Chinese form.
std::string_view In(const Forms& forms, Language language) {
  return language == Language::kEnglish ? forms.english : forms.chinese;
}

// "cannot open or create your key container in FOLDER", and what is wrong
// with the folder when that can be told.
std::string KeyStoreRefusal(Language language) {
  const std::optional<std::string> dataHome = cryptoapi::ResolveDataHome();
  // Without a data home there is no real path to show, so the variable's name stands in the
  // folder's place as literal text; nothing here expands it.
  if (!dataHome) return Text(CatalogId::kKeyStoreFolder, language, {"$XDG_DATA_HOME/cipherdesk/keys"});
  std::string line = Text(CatalogId::kKeyStoreFolder, language, {*dataHome + "/cipherdesk/keys"});
  // The data home's own check says which folder it refused and why.
  if (const std::optional<kernel::FolderRefusal>& refusal = kernel::LastDataHomeRefusal()) {
    return Text(CatalogId::kWithReason, language, {line, FolderRefusalText(*refusal, language)});
  }
  return line;
}

// A message's value as its text shows it: the error number as "%x" writes
// it, or the container's name.
std::string ValueText(const messages::Message& message) {
  // The message's unrendered text decides which field is the value: one with "%s" shows the name,
  // converted from code page 950 to UTF-8. Every other message yields its error number, even if
  // its text shows none; it is then simply not used unless the form has "{2}".
  if (messages::Text(message.id).find("%s") != ByteString::npos) return cp950::ToUtf8(message.name);
  char number[16];
  // The cast keeps a negative error as its 32-bit pattern: -1 prints as "ffffffff". That is eight
  // digits and the terminator, well within the buffer.
  std::snprintf(number, sizeof number, "%x", static_cast<unsigned>(message.error));
  return number;
}

std::string WithoutLineFeed(std::string text) {
  // Takes off one line feed at most, and only at the end; line feeds inside the text stay.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

// OwnForms returns a temporary, so Forms has to hold views of lasting text and not the text
// itself, or the result would dangle.
std::string_view Format(CatalogId what, Language language) noexcept { return In(OwnForms(what), language); }

std::string Text(CatalogId what, Language language, std::initializer_list<std::string_view> args) {
  // The arguments are views, often of temporaries such as a std::to_string result. Those live
  // until the caller's full expression ends, and by then their text has been copied into the
  // returned string.
  return Filled(Format(what, language), args);
}

// Follows the same placeholder rules as Filled, which cannot take a vector as its initializer
// list. A change to the rules must be made in both loops.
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
  // strerror may reuse its buffer on a later call; returning a std::string copies the words at
  // once.
  if (language == Language::kEnglish) return std::strerror(error);
  return Text(CatalogId::kOtherSystemError, language, {std::to_string(error)});
}

std::string FolderRefusalText(const kernel::FolderRefusal& refusal, Language language) {
  using Reason = kernel::FolderRefusal::Reason;
  char mode[8];
  // The mask drops the file type and keeps the permission, set-id and sticky bits: 040775, a
  // folder's full mode, prints as "0775". Four octal digits and the terminator are the most it can
  // need.
  std::snprintf(mode, sizeof mode, "%04o", refusal.mode & 07777U);
  switch (refusal.reason) {
    case Reason::kNotAFolder:
      return Text(CatalogId::kFolderNotAFolder, language, {refusal.path});
    case Reason::kOwnedByAnotherUser:
      // The owner is given as a numeric user id; no name is looked up.
      return Text(CatalogId::kFolderOwnedByAnotherUser, language, {refusal.path, std::to_string(refusal.owner)});
    case Reason::kWritableByOthers:
      return Text(CatalogId::kFolderWritableByOthers, language, {refusal.path, mode});
    case Reason::kSymbolicLink:
      return Text(CatalogId::kFolderIsSymbolicLink, language, {refusal.path});
    case Reason::kOpenToOthers:
      return Text(CatalogId::kFolderOpenToOthers, language, {refusal.path, mode});
    case Reason::kFileOpenToOthers:
      return Text(CatalogId::kFileOpenToOthers, language, {refusal.path, mode});
  }
  // Reached only by a reason outside the enumerators. The switch has no default, so a compiler can
  // warn when a new reason is not handled.
  return refusal.path;
}

std::string UnusableKeyText(const cryptoapi::UnusableKey& key, Language language) {
  const std::string minimum = std::to_string(key.minBits);
  const std::string maximum = std::to_string(cryptoapi::RsaKeyPair::kMaxBits);
  const std::string bits = std::to_string(key.bits);
  // The algorithm comes first because the bit limits are worded for RSA; a key of another kind is
  // told the accepted range instead of being measured against it.
  if (key.algorithm != "RSA") return Text(CatalogId::kKeyNotRsa, language, {key.algorithm, minimum, maximum});
  if (key.bits < key.minBits) return Text(CatalogId::kKeyTooWeak, language, {bits, minimum});
  // Nothing tests the upper limit here; whatever is left is called too large. With minBits 1024, a
  // 512-bit RSA key is too weak and any RSA key of 1024 bits or more ends here, so the key passed
  // in must already have been refused.
  return Text(CatalogId::kKeyTooLarge, language, {bits, maximum});
}

std::string KeyRefusalText(const cryptoapi::KeyRefusal& refusal, Language language) {
  return Text(CatalogId::kKeyRefused, language, {refusal.file, UnusableKeyText(refusal.key, language)});
}

namespace {

// How costly a refused key derivation is, e.g. "2147483647 iterations".
// Refused for parameters no derivation can run with, rather than their cost.
bool Malformed(const cryptoapi::BackupProblem& problem) {
  // Ask this before calling DerivationCostText, which would word a malformed derivation as an
  // iteration count.
  return problem.derivation.kind == cryptoapi::KeyDerivationCost::Kind::kMalformed;
}

std::string DerivationCostText(const cryptoapi::KeyDerivationCost& cost, Language language) {
  if (cost.kind == cryptoapi::KeyDerivationCost::Kind::kScrypt) {
    return Text(CatalogId::kScryptCost, language,
                {std::to_string(cost.n), std::to_string(cost.r), std::to_string(cost.p)});
  }
  return Text(CatalogId::kIterationCount, language, {std::to_string(cost.iterations)});
}

}  // namespace

std::string BackupProblemText(const cryptoapi::BackupProblem& problem, Language language) {
  using What = cryptoapi::BackupProblem::What;
  const bool signature = problem.kind == cryptoapi::PairKind::Signature;
  const std::string kind = Text(signature ? CatalogId::kSignaturePairName : CatalogId::kExchangePairName, language);
  // The ordinal follows from the kind of pair alone: the signature pair is the first key and the
  // exchange pair the second. It is worked out for every problem, though only the texts about a
  // backup's pairs use it.
  const std::string ordinal = Text(signature ? CatalogId::kFirstKey : CatalogId::kSecondKey, language);
  // Which fields carry meaning depends on the case: systemError, storeError, count, derivation and
  // refusal are read only where a text needs them. A new case must read fields that the code
  // reporting it fills in.
  switch (problem.what) {
    case What::kNoContainer:
      return Text(CatalogId::kNoContainerAt, language, {problem.path});
    case What::kPairMissing:
      return Text(CatalogId::kPairMissing, language, {problem.path, kind, problem.file});
    case What::kStoreRefused:
      return Text(CatalogId::kStoreRefusesContainer, language, {problem.path});
    case What::kPairDamaged:
      return Text(CatalogId::kPairDamaged, language, {problem.file});
    case What::kPairRefused:
      return KeyRefusalText(problem.refusal, language);
    case What::kPairUnused:
      return Text(CatalogId::kPairUnused, language, {problem.file});
    case What::kStoreUnreadable: {
      // A system error replaces the store's own number here, which appears only when systemError
      // is 0. kCannotStoreKey differs: it always shows the number and adds the system's reason
      // after it.
      if (problem.systemError != 0) {
        return Text(CatalogId::kContainerUnreadableBecause, language,
                    {problem.path, SystemReason(problem.systemError, language)});
      }
      char number[16];
      std::snprintf(number, sizeof number, "%x", static_cast<unsigned>(problem.storeError));
      return Text(CatalogId::kContainerUnreadable, language, {problem.path, number});
    }
    case What::kEmptyPassphrase:
      return Text(CatalogId::kEmptyPassphraseForBackup, language);
    case What::kCannotEncryptPair:
      return Text(CatalogId::kCannotEncryptPair, language, {kind});
    case What::kBackupExists:
      return Text(CatalogId::kBackupExists, language, {problem.path});
    case What::kCannotWriteBackup:
      return Text(CatalogId::kCannotWriteBackup, language, {problem.path, SystemReason(problem.systemError, language)});
    case What::kCannotOpenBackup:
      return Text(CatalogId::kCannotOpenBackup, language, {problem.path, SystemReason(problem.systemError, language)});
    case What::kCannotReadBackup:
      return Text(CatalogId::kCannotReadBackup, language, {problem.path, SystemReason(problem.systemError, language)});
    case What::kBackupTooLarge:
      return Text(CatalogId::kBackupTooLarge, language, {problem.path});
    case What::kWrongBlockCount:
      return Text(CatalogId::kWrongBlockCount, language, {problem.path, std::to_string(problem.count)});
    case What::kCannotDecryptPair:
      return Text(CatalogId::kCannotDecryptPair, language, {ordinal, kind, problem.path});
    case What::kBackupPairUnusable:
      // The inner text says what is wrong with the key and becomes {3} of the outer one, so both
      // must be asked for in the same language.
      return Text(CatalogId::kBackupPairUnusable, language,
                  {ordinal, kind, problem.path, UnusableKeyText(problem.refusal.key, language)});
    case What::kBackupPairTooCostly:
      if (Malformed(problem)) return Text(CatalogId::kBackupPairMalformed, language, {ordinal, kind, problem.path});
      return Text(CatalogId::kBackupPairTooCostly, language,
                  {ordinal, kind, problem.path, DerivationCostText(problem.derivation, language)});
    case What::kCannotDecryptKey:
      return Text(CatalogId::kCannotDecryptKey, language, {std::to_string(problem.count), problem.path});
    case What::kBackupKeyUnusable:
      return Text(CatalogId::kBackupKeyUnusable, language,
                  {std::to_string(problem.count), problem.path, UnusableKeyText(problem.refusal.key, language)});
    case What::kBackupKeyTooCostly:
      if (Malformed(problem))
        return Text(CatalogId::kBackupKeyMalformed, language, {std::to_string(problem.count), problem.path});
      return Text(CatalogId::kBackupKeyTooCostly, language,
                  {std::to_string(problem.count), problem.path, DerivationCostText(problem.derivation, language)});
    case What::kUnrecognisedKeyFile:
      return Text(CatalogId::kUnrecognisedKeyFile, language, {problem.path});
    case What::kPublicKeyOnly:
      return Text(CatalogId::kPublicKeyOnly, language, {problem.path});
    case What::kKeyFileDamaged:
      return Text(CatalogId::kKeyFileDamaged, language, {problem.path, problem.file});
    case What::kKeyFilePassphrase:
      // The file comes before the path here, the reverse of kKeyFileDamaged. The order has to
      // match the placeholder numbers in the catalog's forms, and the compiler cannot check it
      // since all arguments are strings.
      return Text(CatalogId::kKeyFilePassphrase, language, {problem.file, problem.path});
    case What::kKeyFileUnusable:
      return Text(CatalogId::kKeyFileUnusable, language,
                  {problem.path, UnusableKeyText(problem.refusal.key, language)});
    case What::kKeyFileTooCostly:
      if (Malformed(problem)) return Text(CatalogId::kKeyFileMalformed, language, {problem.path});
      return Text(CatalogId::kKeyFileTooCostly, language,
                  {problem.path, DerivationCostText(problem.derivation, language)});
    case What::kNoPassphrase:
      // Callers must be ready for this empty result and not take it for a line.
      return {};  // its source has said why
    case What::kOutOfMemory:
      return Text(CatalogId::kNotEnoughMemoryToRead, language, {problem.path});
    case What::kCannotStoreKey: {
      char number[16];
      std::snprintf(number, sizeof number, "%x", static_cast<unsigned>(problem.storeError));
      const std::string line = Text(CatalogId::kCannotStoreKey, language, {problem.path, number});
      // The system's reason, when the store kept one (a full disk, no file
      // descriptor left).
      if (problem.systemError == 0) return line;
      return Text(CatalogId::kWithReason, language, {line, SystemReason(problem.systemError, language)});
    }
    case What::kDecryptOnlyUnreadable:
      return Text(CatalogId::kDecryptOnlyUnreadable, language, {problem.file});
    case What::kSameKeyTwice:
      return Text(CatalogId::kSameKeyTwice, language, {problem.path});
  }
  // Only a value outside the enumerators gets here; the path alone is still something to show.
  return problem.path;
}

std::string UsageErrorText(const UsageError& error, Language language) {
  using Kind = UsageError::Kind;
  const auto subject = [&error](std::size_t n) -> std::string_view {
    // A subject the error does not have reads as empty instead of running past the vector, so its
    // placeholder vanishes. The view points into error.subjects, which outlives this call.
    return n < error.subjects.size() ? std::string_view(error.subjects[n]) : std::string_view();
  };
  // For options and actions the near name is the third subject: {"--forse", "encrypt", "--force"}
  // has three and gets the suggestion, while the first two alone do not.
  const bool suggested = error.subjects.size() > 2;
  std::string choices;
  for (const std::string& choice : error.choices) {
    // The separator goes before each choice except the first, so "show" and "export" become two
    // quoted names with one separator between them, and an empty list stays empty.
    if (!choices.empty()) choices += Format(CatalogId::kListSeparator, language);
    choices += Text(CatalogId::kQuotedName, language, {choice});
  }
  std::string line;
  switch (error.kind) {
    // Here the near name is the second subject, as no command stands between it and the mistyped
    // word. Returning at once skips the pointer to a command's help added at the end.
    case Kind::kUnknownCommand:
      // Says itself where the commands are listed.
      return error.subjects.size() > 1 ? Text(CatalogId::kUnknownCommandSuggestion, language, {subject(0), subject(1)})
                                       : Text(CatalogId::kUnknownCommand, language, {subject(0)});
    case Kind::kUnknownOption:
      line = suggested ? Text(CatalogId::kUnknownOptionSuggestion, language, {subject(0), subject(1), subject(2)})
                       : Text(CatalogId::kUnknownOption, language, {subject(0), subject(1)});
      break;
    case Kind::kUnknownAction:
      // With a near name the full list of actions is left out; without one the list takes that
      // name's place as {2}.
      line = suggested ? Text(CatalogId::kUnknownActionSuggestion, language, {subject(0), subject(1), subject(2)})
                       : Text(CatalogId::kUnknownAction, language, {subject(0), subject(1), choices});
      break;
    case Kind::kMissingAction:
      line = Text(CatalogId::kMissingAction, language, {subject(0), choices});
      break;
    case Kind::kMissingCommand:
      line = Text(CatalogId::kMissingCommand, language);
      break;
    case Kind::kMissingArgument:
      line = Text(CatalogId::kMissingArgument, language, {subject(0)});
      break;
    case Kind::kMissingValue:
      line = Text(CatalogId::kMissingValue, language, {subject(0), subject(1)});
      break;
    case Kind::kFlagWithValue:
      line = Text(CatalogId::kFlagWithValue, language, {subject(0)});
      break;
    case Kind::kUnexpectedArgument:
      line = Text(CatalogId::kUnexpectedArgument, language, {subject(0)});
      break;
    case Kind::kExcludes:
      line = Text(CatalogId::kExcludes, language, {subject(0), subject(1)});
      break;
    case Kind::kStandardInputTwice:
      line = Text(CatalogId::kStandardInputTwice, language, {subject(0)});
      break;
    case Kind::kNeedsOption:
      line = Text(CatalogId::kNeedsOption, language, {subject(0), subject(1)});
      break;
    case Kind::kInvalidWrap:
      // The text names the rejected value, the second subject, and leaves out the option.
      line = Text(CatalogId::kInvalidWrap, language, {subject(1)});
      break;
    case Kind::kUnreadable:
      line = Text(CatalogId::kUnreadableCommandLine, language);
      break;
  }
  // An empty command points to the program's own help; "key export" gives "cipherdesk-cli key
  // export".
  const std::string program = error.command.empty() ? "cipherdesk-cli" : "cipherdesk-cli " + error.command;
  return Text(CatalogId::kSeeCommandHelp, language, {line, program});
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
    // A new message id counts as a failure until it is listed above. Without a Chinese form of its
    // own, its Chinese line may then start with a file name, which a completion's never does.
    default:
      return MessageKind::kFailure;
  }
}

namespace {

// A line about the key container with what the store refused and why, when
// its error was a refusal and the store said which folder or file it was.
std::string WithStoreRefusal(std::string line, const messages::Message& message, Language language) {
  const std::optional<kernel::FolderRefusal>& refusal = kernel::LastDataHomeRefusal();
  // The refusal on record may stem from an earlier check, so it is added only when this message's
  // own error is NTE_PERM. Without that test an unrelated failure could be blamed on a folder.
  if (message.error != NTE_PERM || !refusal) return line;
  return Text(CatalogId::kWithReason, language, {line, FolderRefusalText(*refusal, language)});
}

std::string ProcedureLineWithoutRefusal(const messages::Message& message, Language language,
                                        const MessageRoles& roles) {
  const ProcedureForms forms = ProcedureEntry(message.id);
  const std::string value = ValueText(message);
  // The numbers mean the same in both languages: {0} is the source, {1} the destination and {2}
  // the message's value.
  if (language == Language::kEnglish) return Filled(forms.english, {roles.source, roles.destination, value});
  // A Chinese form is optional and takes precedence over the procedure's own text, which is
  // rendered below only when there is none.
  if (!forms.chinese.empty()) return Filled(forms.chinese, {roles.source, roles.destination, value});
  // The system's text exactly; a failure after the file it concerns (the
  // completion says itself what was done).
  std::string line = WithoutLineFeed(cp950::ToUtf8(messages::Render(message)));
  if (KindOf(message.id) == MessageKind::kCompletion) return line;
  // The English form tells which file the message concerns even for a Chinese line, because the
  // rendered text carries no placeholders. Changing "{0}" or "{1}" in an English form therefore
  // also changes the Chinese output.
  const bool namesDestination = forms.english.find("{1}") != std::string_view::npos;
  const bool namesSource = forms.english.find("{0}") != std::string_view::npos;
  // The destination wins when the form names both. A form with only "{0}" and the source "a.txt"
  // puts "a.txt" before the text.
  const std::string& file = namesDestination ? roles.destination : roles.source;
  // An unnamed file adds nothing, so the line stands without an empty prefix.
  if ((namesDestination || namesSource) && !file.empty()) return Text(CatalogId::kWithReason, language, {file, line});
  return line;
}

// A line saying the output could not be written, with the system's reason
// (a full disk, a quota, an I/O error) when the file stream kept one.
std::string WithOutputFailure(std::string line, const messages::Message& message, Language language) {
  using messages::Id;
  // The stream's last failure is not tied to a message, so only the ids for writing output may
  // take it as their reason.
  const bool writing = message.id == Id::kEncryptWriteLength || message.id == Id::kEncryptWriteBlob ||
                       message.id == Id::kEncryptWrite || message.id == Id::kDecryptWrite;
  const int failure = toolkit::LastOutputFailure();
  // 0 means that no failure was kept, and the line stays as it is.
  if (!writing || failure == 0) return line;
  return Text(CatalogId::kWithReason, language, {line, SystemReason(failure, language)});
}

}  // namespace

std::string ProcedureLine(const messages::Message& message, Language language, const MessageRoles& roles) {
  // This message has its own wording in both languages, and KeyStoreRefusal already adds the
  // refused folder. Sent through the steps below, it could name the refusal twice.
  if (message.id == messages::Id::kSetupContainerFailed) return KeyStoreRefusal(language);
  std::string line = ProcedureLineWithoutRefusal(message, language, roles);
  // Each helper returns the line unchanged unless its own test holds. The store's refusal is
  // joined first, so an output failure, if any, comes as the reason for the whole line built so
  // far.
  return WithOutputFailure(WithStoreRefusal(std::move(line), message, language), message, language);
}

}  // namespace cipherdesk::cli
