#include "cli/catalog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/kernel/data_home_check.h"
#include "platform/cryptoapi/rsa_key.h"
#include "platform/cryptoapi/store_location.h"
#include "platform/kernel/codepage950.h"

namespace cipherdesk::cli {
namespace {

struct Forms {
  std::string_view english;
  std::string_view chinese;
};

// Both forms of a message, checked as the program is compiled: a pair whose
// forms take different numbers of arguments does not build.
consteval std::size_t ArgumentCount(std::string_view format) {
  std::size_t count = 0;
  for (std::size_t at = format.find("{}"); at != std::string_view::npos; at = format.find("{}", at + 2)) ++count;
  return count;
}

consteval Forms Both(std::string_view english, std::string_view chinese) {
  if (ArgumentCount(english) != ArgumentCount(chinese)) throw "the two forms take different arguments";
  return {english, chinese};
}

// A switch with no default, so that a message without its texts does not
// build.
constexpr Forms OwnForms(Say what) {
  switch (what) {
    case Say::kPasswordPrompt:
      return Both("Password: ", "密碼：");
    case Say::kConfirmPrompt:
      return Both("Confirm password: ", "確認密碼：");
    case Say::kPasswordsDiffer:
      return Both("the passwords differ; nothing was written", "兩次輸入的密碼不同，未寫入任何資料");
    case Say::kNoTerminalForPassword:
      return Both("-p/--password asks on the terminal, and there is none ({}); use --password-file or --password-stdin",
       "-p/--password 需要終端機來詢問密碼，但目前沒有終端機（{}）；請改用 --password-file 或 --password-stdin");
    case Say::kEmptyPassword:
      return Both("the password from {} is empty; an empty password is refused", "{}的密碼是空的；不接受空密碼");
    case Say::kPasswordFormWarning:
      return Both("warning: a password gives every file the same keystream (the format has no salt), so two files "
       "encrypted under one password, taken together, give away each other's plaintext; without a "
       "password (your key container) there is no such weakness",
       "警告：密碼形式沒有鹽值，同一個密碼加密的所有檔案共用同一段金鑰流，任兩個這樣的檔案放在一起就會洩漏彼此的明文；"
       "不用密碼（以您的金鑰容器）加密則沒有這個弱點");
    case Say::kDestinationExists:
      return Both("{}: the destination exists; give -f/--force to replace it", "{}：目的檔已存在；要取代它請加上 -f/--force");
    case Say::kDestinationAppeared:
      return Both("{}: a file appeared there while this run was writing; it was left as it is, and nothing was written",
       "{}：寫入期間該處出現了別的檔案；它保持原樣，未寫入任何資料");
    case Say::kDestinationChanged:
      return Both("{}: another file took the place of the one checked while this run was writing; nothing was replaced",
       "{}：寫入期間原先檢查的檔案已被別的檔案取代；未取代任何檔案");
    case Say::kFolderNotSynced:
      return Both("warning: {} is written whole, but its folder could not be synced ({}): after a crash the new file "
       "may be missing",
       "警告：{} 已完整寫入，但無法同步其所在的資料夾（{}）：當機後新檔案可能不見");
    case Say::kWarning:
      return Both("warning: {}", "警告：{}");
    case Say::kNoLoginName:
      return Both("the user database has no entry for your user id {}, or cannot be read: your key container is "
       "named after your login name, so nothing was done",
       "使用者資料庫中沒有您的使用者編號 {} 的項目，或無法讀取：您的金鑰容器以登入名稱命名，因此未做任何事");
    case Say::kNoCryptography:
      return Both("OpenSSL's providers (legacy, for RC4 and MD5, and default) cannot be loaded, so no key or cipher "
       "can be used and nothing was done; memory may be short, or OpenSSL's files damaged",
       "無法載入 OpenSSL 的提供者（legacy，供 RC4 與 MD5 使用，以及 default），因此無法使用任何金鑰或加密，未做任何事；"
       "可能是記憶體不足，或 OpenSSL 的檔案已損壞");
    case Say::kContainerNotConfirmed:
      return Both("your key container could not be opened again to confirm that it holds both key pairs; "
       "`cipherdesk-cli key show` tells what it holds",
       "無法再次開啟您的金鑰容器以確認兩組金鑰對都在；`cipherdesk-cli key show` 可顯示其內容");
    case Say::kCiphertextToTerminal:
      return Both("refusing to write ciphertext to a terminal; redirect standard output or name a file",
       "拒絕把密文寫到終端機；請重新導向標準輸出或指定檔案");
    case Say::kBinaryToTerminal:
      return Both("refusing to write binary plaintext to a terminal; redirect standard output or give -f/--force",
       "拒絕把二進位明文寫到終端機；請重新導向標準輸出或加上 -f/--force");
    case Say::kKeyHeaderWithPassword:
      return Both("{}: this data carries a key header; decrypt it without a password",
       "{}：這份資料帶有檔頭金鑰；請不要用密碼解密");
    case Say::kNoKeyHeaderHint:
      return Both("this data has no key header; if it was encrypted with a password, use -p or --password-file",
       "這份資料沒有檔頭金鑰；若它是用密碼加密的，請用 -p 或 --password-file");
    case Say::kInputTooLarge:
      return Both("standard input holds more than 16 MiB; the text commands take at most 16 MiB",
       "標準輸入超過 16 MiB；文字指令最多接受 16 MiB");
    case Say::kCannotReadInput:
      return Both("cannot read {}: {}", "無法讀取{}：{}");
    case Say::kCannotWriteOutput:
      return Both("cannot write {}: {}", "無法寫入{}：{}");
    case Say::kCannotInspectSource:
      return Both("cannot read '{}': {}", "無法讀取「{}」：{}");
    case Say::kUnknownCommandSuggestion:
      return Both("'{}' is not a command; did you mean '{}'?", "「{}」不是指令；您是指「{}」嗎？");
    case Say::kUnknownCommand:
      return Both("'{}' is not a command; 'cipherdesk-cli help' lists them", "「{}」不是指令；'cipherdesk-cli help' 會列出所有指令");
    case Say::kOutOfMemory:
      return Both("Out of memory", "記憶體不足");
    case Say::kInternalError:
      return Both("the command stopped on an unexpected internal error ({})", "指令因未預期的內部錯誤而停止（{}）");
    case Say::kUnknownError:
      return Both("the command stopped on an unexpected internal error of unknown kind", "指令因不明的內部錯誤而停止");
    case Say::kHoldsZeroByte:
      return Both("{} holds a zero byte, which a text cannot contain", "{}含有零位元組，文字不能含有零位元組");
    case Say::kNotUtf8:
      return Both("{} is not valid UTF-8", "{}不是有效的 UTF-8");
    case Say::kNotInCodePage:
      return Both("{} holds the character '{}', which code page 950 cannot represent", "{}含有字元「{}」，字碼頁 950 無法表示");
    case Say::kTheText:
      return Both("the text", "文字");
    case Say::kTheHexText:
      return Both("the hex text", "十六進位文字");
    case Say::kStandardInput:
      return Both("standard input", "標準輸入");
    case Say::kStandardOutput:
      return Both("standard output", "標準輸出");
    case Say::kTheTerminal:
      return Both("the terminal", "終端機");
    case Say::kPartialOutput:
      return Both("standard output may already have received part of the data", "標準輸出可能已收到部分資料");
    case Say::kKeyStoreFolder:
      return Both("cannot open or create your key container in {}", "無法在 {} 開啟或建立您的金鑰容器");
    case Say::kFolderNotAFolder:
      return Both("{} is not a folder", "{} 不是資料夾");
    case Say::kFolderOwnedByAnotherUser:
      return Both("{} is owned by another user (uid {})", "{} 屬於其他使用者（使用者編號 {}）");
    case Say::kFolderWritableByOthers:
      return Both("{} is writable by others (mode {})", "{} 可被其他人寫入（權限 {}）");
    case Say::kFolderIsSymbolicLink:
      return Both("{} is a symbolic link", "{} 是符號連結");
    case Say::kFolderOpenToOthers:
      return Both("{} is open to others (mode {}; it must be 0700)", "{} 開放給其他人（權限 {}；必須是 0700）");
    case Say::kCannotReadPassword:
      return Both("cannot read the password from {}: {}", "無法從{}讀取密碼：{}");
    case Say::kCannotReadPassphrase:
      return Both("cannot read the passphrase from {}: {}", "無法從{}讀取密語：{}");
    case Say::kPasswordTooLong:
      return Both("the password in {} is longer than 64 KiB", "{}中的密碼超過 64 KiB");
    case Say::kPassphraseTooLong:
      return Both("the passphrase in {} is longer than 64 KiB", "{}中的密語超過 64 KiB");
    case Say::kPasswordHoldsZeroByte:
      return Both("the password in {} holds a zero byte, which a password cannot contain",
                  "{}中的密碼含有零位元組，密碼不能含有零位元組");
    case Say::kPassphraseHoldsZeroByte:
      return Both("the passphrase in {} holds a zero byte, which a passphrase cannot contain",
                  "{}中的密語含有零位元組，密語不能含有零位元組");
    case Say::kCannotOpenPasswordFile:
      return Both("cannot open the password file '{}': {}", "無法開啟密碼檔「{}」：{}");
    case Say::kCannotOpenPassphraseFile:
      return Both("cannot open the passphrase file '{}': {}", "無法開啟密語檔「{}」：{}");
    case Say::kQuotedName:
      return Both("'{}'", "「{}」");
    case Say::kNoTerminal:
      return Both("no terminal to ask on: {}", "沒有可以詢問的終端機：{}");
    case Say::kCannotTurnOffEcho:
      return Both("cannot turn off the terminal's echo", "無法關閉終端機的回顯");
    case Say::kSeeHelp:
      return Both("; see 'cipherdesk-cli help'", "；請見 'cipherdesk-cli help'");
    case Say::kNoDataFolder:
      return Both("cannot find your data folder: neither XDG_DATA_HOME nor HOME is an absolute path",
                  "找不到您的資料夾：XDG_DATA_HOME 與 HOME 都不是絕對路徑");
    case Say::kPassphrasePrompt:
      return Both("Passphrase for the key backup: ", "金鑰備份的密語：");
    case Say::kPassphraseAgainPrompt:
      return Both("The same passphrase again: ", "再輸入一次同樣的密語：");
    case Say::kPassphraseOptionsHint:
      return Both("{} (give --passphrase-file or --passphrase-stdin instead)",
                  "{}（請改用 --passphrase-file 或 --passphrase-stdin）");
    case Say::kPassphrasesDiffer:
      return Both("the two passphrases differ", "兩次輸入的密語不同");
    case Say::kEmptyPassphrase:
      return Both("an empty passphrase is refused: it would leave the key backup unprotected",
                  "不接受空的密語：那會讓金鑰備份毫無保護");
    case Say::kNoKeyContainerYet:
      return Both("you have no key container yet (it would be '{}'); `cipherdesk-cli init` creates one",
                  "您還沒有金鑰容器（它會是「{}」）；`cipherdesk-cli init` 會建立一個");
    case Say::kBackupExists:
      return Both("'{}' already exists; a key backup never replaces a file", "「{}」已存在；金鑰備份絕不取代檔案");
    case Say::kBackedUp:
      return Both("backed up both key pairs of the key container '{}' to '{}':",
                  "已把金鑰容器「{}」的兩組金鑰對備份到「{}」：");
    case Say::kRestored:
      return Both("restored from '{}' into the key container '{}' ({}):", "已從「{}」還原到金鑰容器「{}」（{}）：");
    case Say::kAlreadyHeld:
      return Both("the key container '{}' already holds exactly these pairs; nothing changed:",
                  "金鑰容器「{}」已存放完全相同的金鑰對；沒有任何變更：");
    case Say::kHoldsOtherPairs:
      return Both("the key container '{}' ({}) holds other key pairs, and a stored pair is never replaced; nothing "
                  "changed",
                  "金鑰容器「{}」（{}）存放的是其他金鑰對，已存放的金鑰對絕不會被取代；沒有任何變更");
    case Say::kSignaturePairName:
      return Both("signature", "簽章");
    case Say::kExchangePairName:
      return Both("exchange", "交換");
    case Say::kPairsCompared:
      return Both("{} pair in the container: {}; in the backup: {}", "容器中的{}金鑰對：{}；備份中的：{}");
    case Say::kMoveAside:
      return Both("to keep both, move the existing folder aside first (mv '{}' '{}.old'), then import again",
                  "若要兩者都保留，請先把現有的資料夾移開（mv '{}' '{}.old'），再匯入一次");
    case Say::kNothingChanged:
      return Both("{}; nothing changed", "{}；沒有任何變更");
    case Say::kNoPair:
      return Both("none", "沒有");
    case Say::kFirstKey:
      return Both("first", "一");
    case Say::kSecondKey:
      return Both("second", "二");
    case Say::kNoContainerAt:
      return Both("there is no key container at '{}'", "「{}」沒有金鑰容器");
    case Say::kPairMissing:
      return Both("the key container at '{}' holds no {} pair ('{}' is missing)",
                  "「{}」的金鑰容器沒有{}金鑰對（缺少「{}」）");
    case Say::kStoreRefusesContainer:
      return Both("the key store refuses '{}': it, a folder above it or its pair file is open to other users, not "
                  "yours, or a symbolic link",
                  "金鑰存放區拒絕「{}」：它、它上層的資料夾或它的金鑰對檔案開放給其他使用者、不屬於您，或是符號連結");
    case Say::kPairDamaged:
      return Both("'{}' is not a readable RSA private key; the file is damaged",
                  "「{}」不是可讀取的 RSA 私密金鑰；檔案已損壞");
    case Say::kPairUnused:
      return Both("'{}' holds a key that is not used", "「{}」存放的金鑰不被使用");
    case Say::kContainerUnreadable:
      return Both("cannot read the key container at '{}' (error {})", "無法讀取「{}」的金鑰容器（錯誤 {}）");
    case Say::kContainerUnreadableBecause:
      return Both("cannot read the key container at '{}': {}", "無法讀取「{}」的金鑰容器：{}");
    case Say::kEmptyPassphraseForBackup:
      return Both("an empty passphrase would leave the backup unprotected", "空的密語會讓備份毫無保護");
    case Say::kCannotEncryptPair:
      return Both("cannot encrypt the {} pair for the backup", "無法為備份加密{}金鑰對");
    case Say::kCannotWriteBackup:
      return Both("cannot write the key backup '{}': {}", "無法寫入金鑰備份「{}」：{}");
    case Say::kCannotOpenBackup:
      return Both("cannot open the key backup '{}': {}", "無法開啟金鑰備份「{}」：{}");
    case Say::kCannotReadBackup:
      return Both("cannot read the key backup '{}': {}", "無法讀取金鑰備份「{}」：{}");
    case Say::kBackupTooLarge:
      return Both("'{}' is not a key backup: it is larger than 256 KiB", "「{}」不是金鑰備份：它大於 256 KiB");
    case Say::kWrongBlockCount:
      return Both("'{}' is not a key backup: it holds {} encrypted private keys, not the two (signature and "
                  "exchange) of a backup",
                  "「{}」不是金鑰備份：它存放了 {} 把加密的私密金鑰，而不是備份該有的兩把（簽章與交換）");
    case Say::kCannotDecryptPair:
      return Both("cannot decrypt the {} key (the {} pair) of '{}': wrong passphrase, or the file is damaged",
                  "無法解密第{}把金鑰（{}金鑰對，在「{}」中）：密語錯誤，或檔案已損壞");
    case Say::kBackupPairUnusable:
      return Both("the {} key (the {} pair) of '{}' is {}", "第{}把金鑰（{}金鑰對，在「{}」中）是 {}");
    case Say::kBackupPairTooCostly:
      return Both("the key derivation of the {} key (the {} pair) of '{}' is too costly ({}); the backup is damaged "
                  "or not ours",
                  "第{}把金鑰（{}金鑰對，在「{}」中）的金鑰衍生成本過高（{}）；這份備份已損壞，或不是本程式製作的");
    case Say::kIterationCount:
      return Both("{} iterations", "{} 次迭代");
    case Say::kScryptCost:
      return Both("scrypt N={}, r={}, p={}", "`scrypt` 參數 N={}、r={}、p={}");
    case Say::kSameKeyTwice:
      return Both("'{}' holds the same key twice; a backup holds two different pairs",
                  "「{}」存放了兩次同一把金鑰；備份存放的是兩組不同的金鑰對");
    case Say::kKeyContainerBackup:
      return Both("your key container is the folder '{}'; back it up with `cipherdesk-cli key export`",
       "您的金鑰容器是資料夾「{}」；請用 `cipherdesk-cli key export` 備份");
    case Say::kProgress:
      return Both("{}%  {} MiB of {} MiB", "{}%  {} MiB／{} MiB");
    case Say::kProgressRate:
      return Both("  {} MiB/s  {} left", "  {} MiB/s  剩餘 {}");
    case Say::kCount:
      break;  // not a message
  }
  return {};
}

// English forms of the procedures' messages. A switch with no default, so
// that a message without its English form does not build.
// "%x" is the provider's error number as the procedure rendered it; "{src}"
// and "{dst}" name the source and the destination. Texts that the procedures
// share (one Chinese text for two steps) share their English form too.
constexpr std::string_view EnglishProcedureText(messages::Id id) {
  using messages::Id;
  switch (id) {
    // Encryption
    case Id::kEncryptNoHandle:
      return "cannot acquire a provider context";
    case Id::kEncryptGenKey:
      return "error %x while generating the random session key";
    case Id::kEncryptGetUserKey:
      return "error %x while fetching your key-exchange key";
    case Id::kEncryptExportLength:
      return "error %x while asking for the length of the key blob";
    case Id::kEncryptBlobMemory:
      return "out of memory for the key blob";
    case Id::kEncryptExport:
      return "error %x while exporting the session key";
    case Id::kEncryptWriteLength:
      return "{dst}: cannot write the key header";
    case Id::kEncryptWriteBlob:
      return "{dst}: cannot write the key header";
    case Id::kEncryptCreateHash:
      return "error %x while creating the hash object";
    case Id::kEncryptHashData:
      return "error %x while hashing the password";
    case Id::kEncryptDeriveKey:
      return "error %x while deriving the key from the password's hash";
    case Id::kEncryptChunkMemory:
      return "out of memory";
    case Id::kEncryptRead:
      return "{src}: nothing could be read (it is empty, or the read failed)";
    case Id::kEncryptCipher:
      return "error %x while encrypting the data";
    case Id::kEncryptWrite:
      return "{dst}: cannot write the data";
    case Id::kEncryptOutputTooSmall:
      return "the encrypted text is larger than the output buffer";
    case Id::kEncryptDone:
      return "encrypted {src} into {dst}";
    // Decryption
    case Id::kDecryptNoHandle:
      return "cannot acquire a provider context";
    case Id::kDecryptReadLength:
      return "{src}: cannot read the key header";
    case Id::kDecryptBlobMemory:
      return "{src}: out of memory for the key blob whose length the key header gives";
    case Id::kDecryptReadBlob:
      return "{src}: cannot read the key header";
    case Id::kDecryptImport:
      return "{src}: cannot unwrap the session key of the key header (the data was encrypted for another key "
             "container, or is not key-header data)";
    case Id::kDecryptCreateHash:
      return "cannot create the hash object";
    case Id::kDecryptHashData:
      return "cannot hash the password";
    case Id::kDecryptDeriveKey:
      return "cannot derive the key from the password's hash";
    case Id::kDecryptChunkMemory:
      return "out of memory";
    case Id::kDecryptRead:
      return "{src}: no ciphertext could be read (it is empty, or the read failed)";
    case Id::kDecryptCipher:
      return "decryption failed";
    case Id::kDecryptWrite:
      return "{dst}: cannot write the data";
    case Id::kDecryptOutputTooSmall:
      return "the decrypted text is larger than the output buffer";
    case Id::kDecryptDone:
      return "decrypted {src} into {dst}";
    case Id::kCount:
      break;  // not a message
  }
  return {};
}

// The key container setup's messages: the system's own (English) text and
// the command line's English form.
struct SetupText {
  std::string_view system;
  std::string_view english;
};

constexpr std::string_view kContainerFailure = "Error creating key container!\n";

constexpr SetupText kSetupTexts[] = {
    {"Create key container '%s'\n", "created key container '%s'"},
    {"Create signature key pair\n", "creating the signature key pair"},
    {"Create key exchange key pair\n", "creating the key-exchange key pair"},
    {kContainerFailure, ""},  // said by Say::kKeyStoreFolder
    {"Error %x during CryptGetUserKey (1)!\n", "error %x while looking up the signature key pair"},
    {"Error %x during CryptGenKey (1)!\n", "error %x while generating the signature key pair"},
    {"Error %x during CryptGetUserKey (2)!\n", "error %x while looking up the key-exchange key pair"},
    {"Error %x during CryptGenKey (2)!\n", "error %x while generating the key-exchange key pair"},
};

bool IsLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Whether `shown` is `format` rendered, with at most one "%x" (one to eight
// lower-case hexadecimal digits) or "%s" (any text); the rendered value goes
// to `value`.
bool MatchesFormat(std::string_view format, std::string_view shown, std::string& value) {
  const std::size_t percent = format.find('%');
  if (percent == std::string_view::npos) {
    value.clear();
    return format == shown;
  }
  const std::string_view prefix = format.substr(0, percent);
  const std::string_view suffix = format.substr(percent + 2);
  if (shown.size() < prefix.size() + suffix.size()) return false;
  if (shown.substr(0, prefix.size()) != prefix || shown.substr(shown.size() - suffix.size()) != suffix) return false;
  const std::string_view middle = shown.substr(prefix.size(), shown.size() - prefix.size() - suffix.size());
  if (format[percent + 1] == 'x') {
    if (middle.empty() || middle.size() > 8) return false;
    for (char c : middle) {
      if (!IsLowerHexDigit(c)) return false;
    }
  }
  value = middle;
  return true;
}

void ReplaceAll(std::string& text, std::string_view placeholder, std::string_view by) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + by.size())) {
    text.replace(at, placeholder.size(), by);
  }
}

std::string WithoutLineFeed(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// "cannot open or create your key container in FOLDER", and what is wrong
// with the folder when that can be told.
std::string KeyStoreRefusal(Language language) {
  const std::optional<std::string> dataHome = cryptoapi::ResolveDataHome();
  if (!dataHome) return Text(Say::kKeyStoreFolder, language, {"$XDG_DATA_HOME/cipherdesk/keys"});
  std::string line = Text(Say::kKeyStoreFolder, language, {*dataHome + "/cipherdesk/keys"});
  // The data home's own check says which folder it refused and why.
  if (const std::optional<kernel::FolderRefusal>& refusal = kernel::LastDataHomeRefusal()) {
    line += language == Language::kEnglish ? ": " : "：";
    line += FolderRefusalText(*refusal, language);
  }
  return line;
}

// The id of a shown message, looked for first among the running
// procedure's own (the decryption's ids follow the encryption's).
std::optional<messages::Id> Identify(const ByteString& shown, std::string& value, bool decrypting = false) {
  constexpr std::size_t kCount = static_cast<std::size_t>(messages::Id::kCount);
  const std::size_t first = decrypting ? static_cast<std::size_t>(messages::Id::kDecryptNoHandle) : 0;
  for (std::size_t n = 0; n < kCount; ++n) {
    const auto id = static_cast<messages::Id>((first + n) % kCount);
    if (MatchesFormat(messages::Text(id), shown, value)) return id;
  }
  return std::nullopt;
}

}  // namespace

std::string Text(Say what, Language language, std::initializer_list<std::string_view> args) {
  const Forms forms = OwnForms(what);
  const std::string_view format = language == Language::kEnglish ? forms.english : forms.chinese;
  std::string text;
  const auto* next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format.substr(i, 2) == "{}" && next != args.end()) {
      text += *next++;
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

std::string SystemReason(int error, Language language) {
  if (language == Language::kEnglish) return std::strerror(error);
  switch (error) {
    case ENOENT:
      return "沒有此一檔案或目錄";
    case EACCES:
      return "權限不足";
    case EPERM:
      return "不允許此項操作";
    case EEXIST:
      return "檔案已存在";
    case EISDIR:
      return "是一個目錄";
    case ENOTDIR:
      return "不是一個目錄";
    case ELOOP:
      return "符號連結的層數過多";
    case ENOSPC:
      return "裝置上已無空間";
    case EDQUOT:
      return "超過磁碟配額";
    case EROFS:
      return "唯讀的檔案系統";
    case EIO:
      return "輸入／輸出錯誤";
    case ENXIO:
      return "沒有此一裝置或位址";
    case ENOTTY:
      return "該裝置不支援此項操作";
    case EBADF:
      return "無效的檔案描述子";
    case EINVAL:
      return "無效的引數";
    case ENOMEM:
      return "記憶體不足";
    case EFBIG:
      return "檔案過大";
    case EMFILE:
    case ENFILE:
      return "開啟的檔案過多";
    case ENAMETOOLONG:
      return "檔名過長";
    case EPIPE:
      return "管線已中斷";
    case EBUSY:
      return "裝置或資源忙碌中";
    case EAGAIN:
      return "資源暫時無法取得";
    default:
      return "系統錯誤 " + std::to_string(error);
  }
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
  }
  return refusal.path;
}

std::string UnusableKeyText(const cryptoapi::UnusableKey& key, Language language) {
  if (language == Language::kEnglish) return key.Reason();
  const std::string minimum = std::to_string(cryptoapi::RsaKeyPair::kMinBits);
  const std::string maximum = std::to_string(cryptoapi::RsaKeyPair::kMaxBits);
  const std::string bits = std::to_string(key.bits);
  if (key.algorithm != "RSA") return key.algorithm + " 金鑰；只使用 " + minimum + " 到 " + maximum + " 位元的 RSA 金鑰";
  if (key.bits < cryptoapi::RsaKeyPair::kMinBits) {
    return bits + " 位元的 RSA 金鑰，強度不足：至少需要 " + minimum + " 位元";
  }
  return bits + " 位元的 RSA 金鑰，超過支援的 " + maximum + " 位元";
}

std::string KeyRefusalText(const cryptoapi::KeyRefusal& refusal, Language language) {
  if (language == Language::kEnglish) return cryptoapi::Describe(refusal);
  return "金鑰對檔案「" + refusal.file + "」存放的是 " + UnusableKeyText(refusal.key, language);
}

namespace {

// How costly a refused key derivation is, e.g. "2147483647 iterations".
std::string DerivationCostText(const cryptoapi::KeyDerivationCost& cost, Language language) {
  if (cost.kind == cryptoapi::KeyDerivationCost::Kind::kScrypt) {
    return Text(Say::kScryptCost, language,
                {std::to_string(cost.n), std::to_string(cost.r), std::to_string(cost.p)});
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
      return Text(Say::kBackupPairTooCostly, language,
                  {ordinal, kind, problem.path, DerivationCostText(problem.derivation, language)});
    case What::kSameKeyTwice:
      return Text(Say::kSameKeyTwice, language, {problem.path});
  }
  return problem.path;
}

std::string UsageErrorText(const UsageError& error, Language language) {
  if (language == Language::kEnglish) return error.englishText + Text(Say::kSeeHelp, language);
  const auto subject = [&error](std::size_t n) { return n < error.subjects.size() ? error.subjects[n] : std::string(); };
  std::string line;
  switch (error.kind) {
    case UsageError::Kind::kUnexpectedArguments:
      line = "多出了不認得的引數：" + subject(0);
      break;
    case UsageError::Kind::kMissingSubcommand:
      line = "需要指定一個指令";
      break;
    case UsageError::Kind::kMissingArgument:
      line = "缺少必要的 " + subject(0);
      break;
    case UsageError::Kind::kMissingValue:
      line = subject(0) + " 缺少它的值";
      break;
    case UsageError::Kind::kExcludes:
      line = subject(0) + " 不能與 " + subject(1) + " 同時使用";
      break;
    case UsageError::Kind::kRequires:
      line = subject(0) + " 需要同時指定 " + subject(1);
      break;
    case UsageError::Kind::kInvalidValue:
      line = subject(0) + " 的值不被接受";
      break;
    case UsageError::Kind::kOther:
      line = "無法解讀命令列";
      break;
  }
  return line + Text(Say::kSeeHelp, language);
}

MessageKind KindOf(const ByteString& shown) {
  std::string value;
  if (const std::optional<messages::Id> id = Identify(shown, value)) {
    return *id == messages::Id::kEncryptDone || *id == messages::Id::kDecryptDone ? MessageKind::kCompletion
                                                                                   : MessageKind::kFailure;
  }
  for (const SetupText& setup : kSetupTexts) {
    if (MatchesFormat(setup.system, shown, value)) {
      return setup.system.starts_with("Create") ? MessageKind::kNotice : MessageKind::kFailure;
    }
  }
  return MessageKind::kFailure;
}

std::string ProcedureLine(const ByteString& shown, Language language, const MessageRoles& roles) {
  if (language == Language::kTraditionalChinese) {
    // The system's text exactly; a refused key store is told after it.
    std::string line = WithoutLineFeed(cp950::ToUtf8(shown));
    if (shown == kContainerFailure) {
      // Two appends, not `" " + ...`: GCC 12 at -O3 reports a false
      // -Wrestrict overlap inside that operator+ (GCC bug 105329).
      line += ' ';
      line += KeyStoreRefusal(language);
    }
    return line;
  }
  std::string value;
  if (const std::optional<messages::Id> id = Identify(shown, value, roles.decrypting)) {
    std::string line(EnglishProcedureText(*id));
    ReplaceAll(line, "%x", value);
    ReplaceAll(line, "{src}", roles.source);
    ReplaceAll(line, "{dst}", roles.destination);
    return line;
  }
  for (const SetupText& setup : kSetupTexts) {
    if (!MatchesFormat(setup.system, shown, value)) continue;
    if (setup.english.empty()) return KeyStoreRefusal(language);
    std::string line(setup.english);
    ReplaceAll(line, "%x", value);
    ReplaceAll(line, "%s", cp950::ToUtf8(value));
    return line;
  }
  return WithoutLineFeed(cp950::ToUtf8(shown));
}

}  // namespace cipherdesk::cli
