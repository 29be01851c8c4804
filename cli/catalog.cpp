#include "cli/catalog.h"

#include <array>
#include <cstdlib>

#include "cli/store_diagnosis.h"
#include "platform/kernel/data_home_check.h"
#include "platform/cryptoapi/store_location.h"
#include "platform/kernel/codepage950.h"

namespace cipherdesk::cli {
namespace {

struct Forms {
  std::string_view english;
  std::string_view chinese;
};

constexpr std::array<Forms, static_cast<std::size_t>(Say::kCount)> kOwnTexts = {{
    {"Password: ", "密碼："},
    {"Confirm password: ", "確認密碼："},
    {"the passwords differ; nothing was written", "兩次輸入的密碼不同，未寫入任何資料"},
    {"-p/--password asks on the terminal, and there is none ({}); use --password-file or --password-stdin",
     "-p/--password 需要終端機來詢問密碼，但目前沒有終端機（{}）；請改用 --password-file 或 --password-stdin"},
    {"the password from {} is empty; an empty password is refused", "{}的密碼是空的；不接受空密碼"},
    {"warning: a password gives every file the same keystream (the format has no salt), so two files "
     "encrypted under one password, taken together, give away each other's plaintext; without a "
     "password (your key container) there is no such weakness",
     "警告：密碼形式沒有鹽值，同一個密碼加密的所有檔案共用同一段金鑰流，任兩個這樣的檔案放在一起就會洩漏彼此的明文；"
     "不用密碼（以您的金鑰容器）加密則沒有這個弱點"},
    {"{}: the destination exists; give -f/--force to replace it", "{}：目的檔已存在；要取代它請加上 -f/--force"},
    {"refusing to write ciphertext to a terminal; redirect standard output or name a file",
     "拒絕把密文寫到終端機；請重新導向標準輸出或指定檔案"},
    {"refusing to write binary plaintext to a terminal; redirect standard output or give -f/--force",
     "拒絕把二進位明文寫到終端機；請重新導向標準輸出或加上 -f/--force"},
    {"{}: this data carries a key header; decrypt it without a password",
     "{}：這份資料帶有檔頭金鑰；請不要用密碼解密"},
    {"this data has no key header; if it was encrypted with a password, use -p or --password-file",
     "這份資料沒有檔頭金鑰；若它是用密碼加密的，請用 -p 或 --password-file"},
    {"standard input holds more than 16 MiB; the text commands take at most 16 MiB",
     "標準輸入超過 16 MiB；文字指令最多接受 16 MiB"},
    {"cannot read {}: {}", "無法讀取{}：{}"},
    {"cannot write {}: {}", "無法寫入{}：{}"},
    {"cannot read '{}': {}", "無法讀取「{}」：{}"},
    {"'{}' is not a command; did you mean '{}'?", "「{}」不是指令；您是指「{}」嗎？"},
    {"'{}' is not a command; 'cipherdesk-cli help' lists them", "「{}」不是指令；'cipherdesk-cli help' 會列出所有指令"},
    {"the command stopped on an unexpected internal error ({})", "指令因未預期的內部錯誤而停止（{}）"},
    {"{} holds a zero byte, which a text cannot contain", "{}含有零位元組，文字不能含有零位元組"},
    {"{} is not valid UTF-8", "{}不是有效的 UTF-8"},
    {"{} holds the character '{}', which code page 950 cannot represent", "{}含有字元「{}」，code page 950 無法表示"},
    {"the text", "文字"},
    {"the hex text", "十六進位文字"},
    {"standard input", "標準輸入"},
    {"standard output", "標準輸出"},
    {"the terminal", "終端機"},
    {"standard output may already have received part of the data", "標準輸出可能已收到部分資料"},
    {"cannot open or create your key container in {}", "無法在 {} 開啟或建立您的金鑰容器"},
    {"{} is a symbolic link, which the key store refuses", "{} 是符號連結，金鑰存放區不接受"},
    {"{} belongs to another user, which the key store refuses", "{} 屬於其他使用者，金鑰存放區不接受"},
    {"{} is open to others (mode {}), which the key store refuses; 'chmod 700' closes it",
     "{} 開放給其他人（權限 {}），金鑰存放區不接受；'chmod 700' 可以關閉它"},
    {"your key container is the folder '{}'; back it up with `cipherdesk-cli key export`",
     "您的金鑰容器是資料夾「{}」；請用 `cipherdesk-cli key export` 備份"},
}};

// English forms of the procedures' messages, in the order of messages::Id.
// "%x" is the provider's error number as the procedure rendered it; "{src}"
// and "{dst}" name the source and the destination. Texts that the procedures
// share (one Chinese text for two steps) share their English form too.
constexpr std::array<std::string_view, static_cast<std::size_t>(messages::Id::kCount)> kEnglishProcedureTexts = {
    // Encryption
    "cannot acquire a provider context",
    "error %x while generating the random session key",
    "error %x while fetching your key-exchange key",
    "error %x while asking for the length of the key blob",
    "out of memory for the key blob",
    "error %x while exporting the session key",
    "{dst}: cannot write the key header",
    "{dst}: cannot write the key header",
    "error %x while creating the hash object",
    "error %x while hashing the password",
    "error %x while deriving the key from the password's hash",
    "out of memory",
    "{src}: nothing could be read (it is empty, or the read failed)",
    "error %x while encrypting the data",
    "{dst}: cannot write the data",
    "the encrypted text is larger than the output buffer",
    "encrypted {src} into {dst}",
    // Decryption
    "cannot acquire a provider context",
    "{src}: cannot read the key header",
    "{src}: out of memory for the key blob whose length the key header gives",
    "{src}: cannot read the key header",
    "{src}: cannot unwrap the session key of the key header (the data was encrypted for another key "
    "container, or is not key-header data)",
    "cannot create the hash object",
    "cannot hash the password",
    "cannot derive the key from the password's hash",
    "out of memory",
    "{src}: no ciphertext could be read (it is empty, or the read failed)",
    "decryption failed",
    "{dst}: cannot write the data",
    "the decrypted text is larger than the output buffer",
    "decrypted {src} into {dst}",
};

// The key container setup's messages: the system's own (English) text and
// the command line's English form.
struct SetupText {
  std::string_view system;
  std::string_view english;
};

constexpr SetupText kSetupTexts[] = {
    {"Create key container '%s'\n", "created key container '%s'"},
    {"Create signature key pair\n", "creating the signature key pair"},
    {"Create key exchange key pair\n", "creating the key-exchange key pair"},
    {"Error creating key container!\n", ""},  // said by Say::kKeyStoreFolder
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
  if (const std::string& refusal = kernel::LastDataHomeRefusal(); !refusal.empty()) {
    line += ": " + refusal;
  } else if (const std::optional<std::string> reason =
                 DiagnoseKeyStore(*dataHome, cryptoapi::DefaultContainerName(), language)) {
    line += ": " + *reason;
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
  const Forms& forms = kOwnTexts.at(static_cast<std::size_t>(what));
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
  if (language == Language::kTraditionalChinese) return WithoutLineFeed(cp950::ToUtf8(shown));
  std::string value;
  if (const std::optional<messages::Id> id = Identify(shown, value, roles.decrypting)) {
    std::string line(kEnglishProcedureTexts.at(static_cast<std::size_t>(*id)));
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
