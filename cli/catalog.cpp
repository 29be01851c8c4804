/*
 * Turns message ids, usage errors and refusals into the finished English or Chinese lines the
 * command line shows. An id picks a pair of forms from a table, the language picks one of the two,
 * and numbered placeholders are filled with the arguments. Longer lines are built in layers, a
 * finished line becoming an argument of the next form. The pairs are checked while compiling, so
 * nothing is checked at run time. Procedure messages without a Chinese form fall back on the
 * system's own rendered text. Lines about refused folders and failed writes also read state kept
 * outside the message, so they describe that state as it is when they are built.
 */
#include "cli/catalog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/kernel/codepage950.h"
#include "platform/kernel/data_home_check.h"
#include "platform/keys/rsa_key.h"
#include "platform/keys/store_location.h"
#include "platform/toolkit/file_stream.h"

namespace cipherdesk::cli {
namespace {

// One message in both languages. The members are views and own nothing: they stay valid because
// the tables below build them from string literals, which live as long as the program. A form made
// from a temporary std::string would dangle as soon as Format handed it out.
struct Forms {
  std::string_view english;
  std::string_view chinese;
};

// The placeholders "{0}" to "{9}" a form uses, one bit each; nullopt when
// it holds a "{" that is not one.
consteval std::optional<unsigned> Placeholders(std::string_view format) {
  // Starts at zero, which is also the answer for a form without placeholders and for an empty one.
  // Procedure relies on that when it is given no Chinese form: the empty view yields 0, not
  // nullopt.
  unsigned used = 0;
  // Goes from one '{' to the next and looks at no other character, so a '}' with no '{' before it
  // counts as plain text. Resuming at at + 1 rather than past the placeholder means that a second
  // '{' directly after the first is examined too.
  for (std::size_t at = format.find('{'); at != std::string_view::npos; at = format.find('{', at + 1)) {
    // The length test has to come first, since it guards the two reads after it. With "{0}" the
    // size is 3 and at is 0, so 0 + 2 >= 3 is false and the characters are examined; with "{0" the
    // size is 2 and the form is rejected before anything past its end is read. One digit is all
    // that fits, so "{10}" is rejected as well.
    if (at + 2 >= format.size() || format[at + 1] < '0' || format[at + 1] > '9' || format[at + 2] != '}') {
      return std::nullopt;
    }
    // Sets the bit of the digit, so the result is a set: neither order nor repetition shows in it.
    // "{1} {0}" sets bit 1 and then bit 0 and gives 3, and so does "{0} {1} {0}".
    used |= 1U << (format[at + 1] - '0');
  }
  return used;
}

// Both forms of a message, checked as the program is compiled: a pair whose
// forms take different arguments, or a form with a stray brace, does not
// build. A translation may take the arguments in any order.
consteval Forms Both(std::string_view english, std::string_view chinese) {
  // Both forms are reduced to their placeholder sets before anything is compared, so that a
  // malformed brace and a mismatch between the languages end in different messages.
  const std::optional<unsigned> englishUses = Placeholders(english);
  const std::optional<unsigned> chineseUses = Placeholders(chinese);
  // A throw that is reached while a consteval function is evaluated is not a constant expression,
  // so the compiler stops there and usually shows the text in its diagnostic. Nothing is ever
  // thrown at run time. The optionals must be tested here, before the next line dereferences them.
  if (!englishUses || !chineseUses) throw "a form holds a brace that is not a placeholder";
  // Compares the sets, which is what leaves a translation free to reorder. kNotAHexDigit names {0}
  // and then {1} in English and the reverse in Chinese; both give 3 and the pair builds. A form
  // with {0} alone gives 1 against 3 and does not. What the arguments mean is not compared, only
  // which numbers are used.
  if (*englishUses != *chineseUses) throw "the two forms take different arguments";
  return {english, chinese};
}

// The text of `format` with each "{N}" replaced by args[N].
std::string Filled(std::string_view format, std::initializer_list<std::string_view> args) {
  // Builds the result in one pass from left to right. Text taken from an argument is appended and
  // never scanned again, so a file called "{1}" comes out as it is, and a finished line can be
  // passed as an argument to another form without its braces being read as placeholders.
  std::string text;
  // Room for the form alone. The arguments can make the text longer, in which case the string
  // grows as usual; this only spares the early reallocations.
  text.reserve(format.size());
  for (std::size_t i = 0; i < format.size(); ++i) {
    // Looks only for a '{' with a '}' two places on and does not ask for a digit between them,
    // because Placeholders has already settled that for the forms in the tables. The bound keeps
    // both reads inside the view when a '{' stands near the end.
    if (format[i] == '{' && i + 2 < format.size() && format[i + 2] == '}') {
      const std::size_t n = static_cast<std::size_t>(format[i + 1] - '0');
      // A number with no argument behind it adds nothing, so the placeholder vanishes from the
      // line instead of failing: "{0}: {1}" with the single argument "a" becomes "a: ". Giving too
      // few arguments is therefore not reported anywhere, and the callers must match the count to
      // the form. Surplus arguments are ignored.
      if (n < args.size()) text += args.begin()[n];
      // Together with the loop's own increment this moves on by three characters, the whole of
      // "{N}".
      i += 2;
    } else {
      text += format[i];
    }
  }
  return text;
}

// A switch with no default, so that a message without its texts does not
// build.
constexpr Forms OwnForms(Say what) {
  // Each Both call below is evaluated by the compiler, even though this function may also be
  // called at run time with an id known only then. What is left to do at run time is to choose a
  // case and return two views.
  switch (what) {
    case Say::kPasswordPrompt:
      return Both("Password: ", "密碼：");
    case Say::kConfirmPrompt:
      return Both("Confirm password: ", "確認密碼：");
    case Say::kPasswordsDiffer:
      return Both("the passwords differ; nothing was written", "兩次輸入的密碼不同，未寫入任何資料");
    case Say::kNoTerminalForPassword:
      return Both(
          "-p/--password asks on the terminal, and there is none ({0}); use --password-file or "
          "--password-stdin",
          "-p/--password 需要終端機來詢問密碼，但目前沒有終端機（{0}）；請改用 --password-file 或 --password-stdin");
    case Say::kNoTerminalForTextPassword:
      return Both("-p/--password asks on the terminal, and there is none ({0}); use --password-file",
                  "-p/--password 需要終端機來詢問密碼，但目前沒有終端機（{0}）；請改用 --password-file");
    // The Chinese form sets {0} directly against the words after it and supplies no quotes, and
    // the English one supplies none either. Quotation marks around a file name must therefore come
    // with the argument; kQuotedName makes them in the style of each language.
    case Say::kEmptyPassword:
      return Both("the password from {0} is empty; an empty password is refused", "{0}的密碼是空的；不接受空密碼");
    // RC4 combines data and keystream by XOR, which is what this warning rests on. Take the
    // plaintext bytes 41 and 42 (hexadecimal) under the same keystream byte 10: the ciphertext is
    // 51 and 52, and 51 XOR 52 is 03, exactly 41 XOR 42. The keystream has dropped out, and the
    // relation between the two plaintexts remains.
    case Say::kPasswordFormWarning:
      return Both(
          "warning: a password gives every file the same keystream (the format has no salt), so two files "
          "encrypted under one password, taken together, give away each other's plaintext; without a "
          "password (your key container) there is no such weakness",
          "警告：密碼形式沒有鹽值，同一個密碼加密的所有檔案共用同一段金鑰流，任兩個這樣的檔案放在一起就會洩漏彼此的明文；"
          "不用密碼（以您的金鑰容器）加密則沒有這個弱點");
    case Say::kDestinationExists:
      return Both("{0}: the destination exists; give -f/--force to replace it",
                  "{0}：目的檔已存在；要取代它請加上 -f/--force");
    case Say::kDestinationAppeared:
      return Both(
          "{0}: a file appeared there while this run was writing; it was left as it is, and nothing was written",
          "{0}：寫入期間該處出現了別的檔案；它保持原樣，未寫入任何資料");
    case Say::kDestinationChanged:
      return Both(
          "{0}: another file took the place of the one checked while this run was writing; nothing was replaced",
          "{0}：寫入期間原先檢查的檔案已被別的檔案取代；未取代任何檔案");
    case Say::kFolderNotSynced:
      return Both(
          "warning: {0} is written whole, but its folder could not be synced ({1}): after a crash the new file "
          "may be missing",
          "警告：{0} 已完整寫入，但無法同步其所在的資料夾（{1}）：當機後新檔案可能不見");
    case Say::kNewFolderNotSynced:
      return Both(
          "warning: the folder {0} is made, but the folder that holds it could not be synced ({1}): after a crash "
          "it may be missing",
          "警告：已建立資料夾 {0}，但無法同步存放它的資料夾（{1}）：當機後它可能不見");
    case Say::kWarning:
      return Both("warning: {0}", "警告：{0}");
    case Say::kNoLoginName:
      return Both(
          "the user database has no entry for your user id {0}, or cannot be read: your key container is "
          "named after your login name, so nothing was done",
          "使用者資料庫中沒有您的使用者編號 {0} 的項目，或無法讀取：您的金鑰容器以登入名稱命名，因此未做任何事");
    case Say::kNoCryptography:
      return Both(
          "OpenSSL's providers (legacy, for RC4 and MD5, and default) cannot be loaded, so no key or cipher "
          "can be used and nothing was done; memory may be short, or OpenSSL's installation incomplete",
          "無法載入 OpenSSL 的提供者（legacy，供 RC4 與 MD5 使用，以及 default），因此無法使用任何金鑰或加密，未做任何事；"
          "可能是記憶體不足，或 OpenSSL 的安裝不完整");
    case Say::kContainerNotConfirmed:
      return Both(
          "your key container could not be opened again to confirm that it holds both key pairs; "
          "`cipherdesk-cli key show` tells what it holds",
          "無法再次開啟您的金鑰容器以確認兩組金鑰對都在；`cipherdesk-cli key show` 可顯示其內容");
    case Say::kCiphertextToTerminal:
      return Both("refusing to write ciphertext to a terminal; redirect standard output or name a file",
                  "拒絕把密文寫到終端機；請重新導向標準輸出或指定檔案");
    case Say::kBinaryToTerminal:
      return Both("refusing to write binary plaintext to a terminal; redirect standard output or give -f/--force",
                  "拒絕把二進位明文寫到終端機；請重新導向標準輸出或加上 -f/--force");
    case Say::kTooLargeForTerminal:
      return Both(
          "{0}: its plaintext would be more than {1} MiB, which is not for a terminal; redirect standard "
          "output or give -f/--force",
          "{0}：它的明文會超過 {1} MiB，不適合輸出到終端機；請重新導向標準輸出或加上 -f/--force");
    case Say::kKeyHeaderWithPassword:
      return Both("{0}: this data carries a key header; decrypt it without a password",
                  "{0}：這份資料帶有檔頭金鑰；請不要用密碼解密");
    case Say::kPasswordDataWithoutPassword:
      return Both(
          "{0}: this data has no key header, so it was encrypted with a password (or is damaged); give the "
          "password with {1}",
          "{0}：這份資料沒有檔頭金鑰，所以是用密碼加密的（或已損壞）；請用 {1} 提供密碼");
    // This and the next entry are fragments, not sentences. They read as the {1} of
    // kPasswordDataWithoutPassword, "give the password with {1}", and differ in whether
    // --password-stdin is among the choices.
    case Say::kPasswordOptionsWithStdin:
      return Both("-p, --password-file or --password-stdin", "-p、--password-file 或 --password-stdin");
    case Say::kPasswordOptionsWithoutStdin:
      return Both("-p or --password-file", "-p 或 --password-file");
    case Say::kNoKeyContainerToDecrypt:
      return Both(
          "{0}: this data is wrapped for a key container, and there is none here ({1}); nothing was "
          "created. Restore yours from its backup with `cipherdesk-cli key import BACKUP`",
          "{0}：這份資料是為金鑰容器包裝的，而這裡沒有金鑰容器（{1}）；沒有建立任何東西。"
          "請用 `cipherdesk-cli key import BACKUP` 從備份還原您的金鑰容器");
    case Say::kExchangePairMissing:
      return Both(
          "{0}: this data is wrapped for your key-exchange pair, and your key container has none (exchange.pem is "
          "missing from {1}); nothing was created. Restore it from your backup with `cipherdesk-cli key import "
          "BACKUP`",
          "{0}：這份資料是為您的金鑰交換金鑰對包裝的，而您的金鑰容器裡沒有（{1} 中缺少 exchange.pem）；沒有建立任何東西。"
          "請用 `cipherdesk-cli key import BACKUP` 從備份還原");
    case Say::kSenseRandomWithPassword:
      return Both(
          "warning: {0}: the decrypted data looks random from its first byte: most likely a wrong password, or "
          "data that the platform wrote under its Base provider (try --compat windows-base); data that is random "
          "itself (already encrypted) looks the same",
          "警告：{0}：解密結果從第一個位元組起就像亂數：最可能是密碼錯誤，或是原平台以 Base 提供者寫的資料"
          "（請試 --compat windows-base）；本身就是亂數的資料（已加密過的）看起來也一樣");
    case Say::kSenseRandomWithCompat:
      return Both(
          "warning: {0}: the decrypted data looks random from its first byte: most likely a wrong password, or a "
          "--compat the data does not need (try without, or with the other value); data that is random itself "
          "(already encrypted) looks the same",
          "警告：{0}：解密結果從第一個位元組起就像亂數：最可能是密碼錯誤，或是資料不需要這個 --compat"
          "（請試不加，或改用另一個值）；本身就是亂數的資料（已加密過的）看起來也一樣");
    // Good data for 1000 bytes and noise after them points to the keystream rule, not the key.
    // Restarted or continuous, the first 1000 bytes use the same keystream; byte 1001 is the first
    // to differ, taking keystream byte 1 under the restarting rule and keystream byte 1001 under
    // the continuous one. A wrong key would spoil the data from byte 1, which is what the two
    // kSenseRandom entries describe.
    case Say::kSenseFirstChunkWithoutCompat:
      return Both(
          "warning: {0}: only the first 1000 bytes of the decrypted data make sense, the rest looks random: the "
          "platform wrote it, most likely; decrypt it again with --compat windows",
          "警告：{0}：解密結果只有前 1000 個位元組合理，其餘像亂數：最可能是原平台寫的；請加上 --compat windows 重新解密");
    // The mirror of the entry before it: the symptom is the same, but --compat was given, so the
    // advice is to leave it out. Exchanging the two would send the user back to the setting that
    // has just failed.
    case Say::kSenseFirstChunkWithCompat:
      return Both(
          "warning: {0}: only the first 1000 bytes of the decrypted data make sense, the rest looks random: the "
          "data was not written the platform's way, most likely; decrypt it again without --compat",
          "警告：{0}：解密結果只有前 1000 個位元組合理，其餘像亂數：最可能資料不是以原平台的方式寫的；"
          "請不加 --compat 重新解密");
    case Say::kSenseFirstChunkOtherRuleUntried:
      return Both(
          "warning: {0}: only the first 1000 bytes of the decrypted data make sense, the rest looks random: it may "
          "have been written under the other keystream rule (sent with 'encrypt -r' for a key held elsewhere); "
          "decrypt it from a file into a file, and both rules are tried",
          "警告：{0}：解密結果只有前 1000 個位元組合理，其餘像亂數：它可能是以另一種金鑰流規則寫的"
          "（用 'encrypt -r' 為別處持有的金鑰送來的）；請從檔案解密到檔案，兩種規則都會試");
    case Say::kSenseFirstChunkEitherRule:
      return Both(
          "warning: {0}: only the first 1000 bytes of the decrypted data make sense, under either keystream rule; "
          "the data may be damaged past them, or random there itself",
          "警告：{0}：無論用哪一種金鑰流規則，解密結果都只有前 1000 個位元組合理；"
          "資料在那之後可能已損壞，或本身就像亂數");
    case Say::kSenseRuleUntold:
      return Both(
          "warning: {0}: whether this data's keystream restarts at every 1000 bytes (the platform's way) or not "
          "(ours, for a recipient key) cannot be told from its content, which looks random after its start, as "
          "compressed data does; it was read the way the key suggests. If the output is wrong past its first 1000 "
          "bytes, ask the sender which key they encrypted it for",
          "警告：{0}：這份資料的金鑰流是否每 1000 個位元組重新開始（原平台的方式），還是不重新開始"
          "（本程式為收件者金鑰所寫的方式），無法從內容看出，因為它在開頭之後像亂數，壓縮資料就是如此；"
          "已依金鑰所示的方式讀取。若輸出在前 1000 個位元組之後有誤，請問寄件者是為哪把金鑰加密的");
    case Say::kReadAsContinuous:
      return Both(
          "{0}: read with one keystream over the whole data, as this program writes for a recipient key, rather "
          "than restarted at every 1000 bytes as the platform writes: only that makes sense of it",
          "{0}：以整份資料單一金鑰流讀取（本程式為收件者金鑰所寫的方式），而不是每 1000 個位元組重新開始"
          "（原平台的方式）：只有這樣讀才合理");
    case Say::kReadAsRestarted:
      return Both(
          "{0}: read with the keystream restarted at every 1000 bytes, as the platform writes (and this program "
          "for a platform PUBLICKEYBLOB), rather than as one keystream: only that makes sense of it",
          "{0}：以每 1000 個位元組重新開始的金鑰流讀取（原平台的方式，本程式為原平台 PUBLICKEYBLOB 所寫的也是），"
          "而不是單一金鑰流：只有這樣讀才合理");
    // {0} stands twice in each form and is filled both times from the one argument, so the limit
    // cannot read differently within the line. The repetition sets the same bit in Placeholders,
    // and both languages give 1.
    case Say::kInputTooLarge:
      return Both("standard input holds more than {0} MiB; the text commands take at most {0} MiB",
                  "標準輸入超過 {0} MiB；文字指令最多接受 {0} MiB");
    case Say::kCannotReadInput:
      return Both("cannot read {0}: {1}", "無法讀取{0}：{1}");
    case Say::kCannotWriteOutput:
      return Both("cannot write {0}: {1}", "無法寫入{0}：{1}");
    case Say::kCannotInspectSource:
      return Both("cannot read '{0}': {1}", "無法讀取「{0}」：{1}");
    case Say::kUnknownCommandSuggestion:
      return Both("'{0}' is not a command; did you mean '{1}'?", "「{0}」不是指令；您是指「{1}」嗎？");
    case Say::kUnknownCommand:
      return Both("'{0}' is not a command; 'cipherdesk-cli help' lists them",
                  "「{0}」不是指令；'cipherdesk-cli help' 會列出所有指令");
    case Say::kOutOfMemory:
      return Both("Out of memory", "記憶體不足");
    case Say::kInternalError:
      return Both("the command stopped on an unexpected internal error ({0})", "指令因未預期的內部錯誤而停止（{0}）");
    case Say::kUnknownError:
      return Both("the command stopped on an unexpected internal error of unknown kind", "指令因不明的內部錯誤而停止");
    case Say::kHoldsZeroByte:
      return Both("{0} holds a zero byte, which a text cannot contain", "{0}含有零位元組，文字不能含有零位元組");
    case Say::kNotUtf8:
      return Both("{0} is not valid UTF-8", "{0}不是有效的 UTF-8");
    case Say::kNotInCodePage:
      return Both("{0} holds the character '{1}', which code page 950 cannot represent",
                  "{0}含有字元「{1}」，字碼頁 950 無法表示");
    // From here to kTheTerminal the entries are noun phrases without capital or full stop. They
    // suit the {0} of forms such as kNotUtf8 or kCannotReadInput, where an untranslated phrase
    // would leave a line in two languages. They should be fetched in the same language as the line
    // that takes them.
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
    // KeyStoreRefusal fills {0} with the container's folder and, when it is known which folder was
    // refused, joins the reason on behind a colon. A full stop at the end of either form would
    // land in the middle of that line.
    case Say::kKeyStoreFolder:
      return Both("cannot open or create your key container in {0}", "無法在 {0} 開啟或建立您的金鑰容器");
    case Say::kFolderNotAFolder:
      return Both("{0} is not a folder", "{0} 不是資料夾");
    case Say::kFolderOwnedByAnotherUser:
      return Both("{0} is owned by another user (uid {1})", "{0} 屬於其他使用者（使用者編號 {1}）");
    // {1} is the mode as FolderRefusalText prints it, four octal digits with the file type
    // removed, for instance 0775.
    case Say::kFolderWritableByOthers:
      return Both("{0} is writable by others (mode {1})", "{0} 可被其他人寫入（權限 {1}）");
    case Say::kFolderIsSymbolicLink:
      return Both("{0} is a symbolic link", "{0} 是符號連結");
    case Say::kFolderOpenToOthers:
      return Both("{0} is open to others (mode {1}; it must be 0700)", "{0} 開放給其他人（權限 {1}；必須是 0700）");
    // The same wording as for a folder, apart from the mode asked for: 0600, because a file needs
    // no execute bit, while a folder needs it to be entered and so is asked for 0700.
    case Say::kFileOpenToOthers:
      return Both("{0} is open to others (mode {1}; it must be 0600)", "{0} 開放給其他人（權限 {1}；必須是 0600）");
    case Say::kCannotReadPassword:
      return Both("cannot read the password from {0}: {1}", "無法從{0}讀取密碼：{1}");
    case Say::kCannotReadPassphrase:
      return Both("cannot read the passphrase from {0}: {1}", "無法從{0}讀取密語：{1}");
    // The limit is written into both forms here and in the passphrase's entry below instead of
    // being passed as an argument. A change to the limit itself will not show in these texts
    // unless they are edited too, in both languages.
    case Say::kPasswordTooLong:
      return Both("the password in {0} is longer than 64 KiB", "{0}中的密碼超過 64 KiB");
    case Say::kPassphraseTooLong:
      return Both("the passphrase in {0} is longer than 64 KiB", "{0}中的密語超過 64 KiB");
    case Say::kPasswordHoldsZeroByte:
      return Both("the password in {0} holds a zero byte, which a password cannot contain",
                  "{0}中的密碼含有零位元組，密碼不能含有零位元組");
    case Say::kPassphraseHoldsZeroByte:
      return Both("the passphrase in {0} holds a zero byte, which a passphrase cannot contain",
                  "{0}中的密語含有零位元組，密語不能含有零位元組");
    case Say::kCannotOpenPasswordFile:
      return Both("cannot open the password file '{0}': {1}", "無法開啟密碼檔「{0}」：{1}");
    case Say::kCannotOpenPassphraseFile:
      return Both("cannot open the passphrase file '{0}': {1}", "無法開啟密語檔「{0}」：{1}");
    // Quotation marks as each language writes them. UsageErrorText puts every choice through this
    // form before it joins them, so that form decides how listed words are quoted.
    case Say::kQuotedName:
      return Both("'{0}'", "「{0}」");
    case Say::kNoTerminal:
      return Both("no terminal to ask on: {0}", "沒有可以詢問的終端機：{0}");
    case Say::kCannotTurnOffEcho:
      return Both("cannot turn off the terminal's echo", "無法關閉終端機的回顯");
    case Say::kNoDataFolder:
      return Both("cannot find your data folder: neither XDG_DATA_HOME nor HOME is an absolute path",
                  "找不到您的資料夾：XDG_DATA_HOME 與 HOME 都不是絕對路徑");
    case Say::kPassphrasePrompt:
      return Both("Passphrase for the key backup: ", "金鑰備份的密語：");
    case Say::kPassphraseAgainPrompt:
      return Both("The same passphrase again: ", "再輸入一次同樣的密語：");
    case Say::kPassphraseOptionsHint:
      return Both("{0} (give --passphrase-file or --passphrase-stdin instead)",
                  "{0}（請改用 --passphrase-file 或 --passphrase-stdin）");
    case Say::kPassphrasesDiffer:
      return Both("the two passphrases differ", "兩次輸入的密語不同");
    case Say::kEmptyPassphrase:
      return Both("an empty passphrase is refused: it would leave the key backup unprotected",
                  "不接受空的密語：那會讓金鑰備份毫無保護");
    case Say::kNoKeyContainerYet:
      return Both("you have no key container yet (it would be '{0}'); `cipherdesk-cli init` creates one",
                  "您還沒有金鑰容器（它會是「{0}」）；`cipherdesk-cli init` 會建立一個");
    case Say::kBackupExists:
      return Both("'{0}' already exists; a key backup never replaces a file", "「{0}」已存在；金鑰備份絕不取代檔案");
    case Say::kBackedUp:
      return Both("backed up both key pairs of the key container '{0}' to '{1}':",
                  "已把金鑰容器「{0}」的兩組金鑰對備份到「{1}」：");
    case Say::kRestored:
      return Both("restored from '{0}' into the key container '{1}' ({2}):",
                  "已從「{0}」還原到金鑰容器「{1}」（{2}）：");
    case Say::kAlreadyHeld:
      return Both("the key container '{0}' already holds exactly these pairs; nothing changed:",
                  "金鑰容器「{0}」已存放完全相同的金鑰對；沒有任何變更：");
    case Say::kHoldsOtherPairs:
      return Both(
          "the key container '{0}' ({1}) holds other key pairs, and a stored pair is never replaced; nothing "
          "changed",
          "金鑰容器「{0}」（{1}）存放的是其他金鑰對，已存放的金鑰對絕不會被取代；沒有任何變更");
    // The bare name of the pair, without the word for "pair" or "key": the forms that take it
    // bring that themselves, as in "{0} pair in the container". BackupProblemText selects between
    // this entry and the next.
    case Say::kSignaturePairName:
      return Both("signature", "簽章");
    case Say::kExchangePairName:
      return Both("exchange", "交換");
    case Say::kPairsCompared:
      return Both("{0} pair in the container: {1}; in the backup: {2}", "容器中的{0}金鑰對：{1}；備份中的：{2}");
    case Say::kMoveAside:
      return Both("to keep both, move the existing folder aside first (mv '{0}' '{1}.old'), then import again",
                  "若要兩者都保留，請先把現有的資料夾移開（mv '{0}' '{1}.old'），再匯入一次");
    case Say::kNothingChanged:
      return Both("{0}; nothing changed", "{0}；沒有任何變更");
    case Say::kNoPair:
      return Both("none", "沒有");
    // The Chinese side is the numeral alone, because the forms that use it already supply the
    // ordinal prefix and the measure word around {0}. In English the whole word "first" is the
    // argument.
    case Say::kFirstKey:
      return Both("first", "一");
    case Say::kSecondKey:
      return Both("second", "二");
    case Say::kNoContainerAt:
      return Both("there is no key container at '{0}'", "「{0}」沒有金鑰容器");
    case Say::kPairMissing:
      return Both("the key container at '{0}' holds no {1} pair ('{2}' is missing)",
                  "「{0}」的金鑰容器沒有{1}金鑰對（缺少「{2}」）");
    case Say::kStoreRefusesContainer:
      return Both(
          "the key store refuses '{0}': it, a folder above it or its pair file is open to other users, not "
          "yours, or a symbolic link",
          "金鑰存放區拒絕「{0}」：它、它上層的資料夾或它的金鑰對檔案開放給其他使用者、不屬於您，或是符號連結");
    case Say::kPairDamaged:
      return Both("'{0}' is not a readable RSA private key; the file is damaged",
                  "「{0}」不是可讀取的 RSA 私密金鑰；檔案已損壞");
    case Say::kPairUnused:
      return Both("'{0}' holds a key that is not used", "「{0}」存放的金鑰不被使用");
    case Say::kContainerUnreadable:
      return Both("cannot read the key container at '{0}' (error {1})", "無法讀取「{0}」的金鑰容器（錯誤 {1}）");
    case Say::kContainerUnreadableBecause:
      return Both("cannot read the key container at '{0}': {1}", "無法讀取「{0}」的金鑰容器：{1}");
    case Say::kEmptyPassphraseForBackup:
      return Both("an empty passphrase would leave the backup unprotected", "空的密語會讓備份毫無保護");
    case Say::kCannotEncryptPair:
      return Both("cannot encrypt the {0} pair for the backup", "無法為備份加密{0}金鑰對");
    case Say::kCannotWriteBackup:
      return Both("cannot write the key backup '{0}': {1}", "無法寫入金鑰備份「{0}」：{1}");
    case Say::kCannotOpenBackup:
      return Both("cannot open the key backup '{0}': {1}", "無法開啟金鑰備份「{0}」：{1}");
    case Say::kCannotReadBackup:
      return Both("cannot read the key backup '{0}': {1}", "無法讀取金鑰備份「{0}」：{1}");
    case Say::kBackupTooLarge:
      return Both("'{0}' is not a key backup: it is larger than 256 KiB", "「{0}」不是金鑰備份：它大於 256 KiB");
    case Say::kWrongBlockCount:
      return Both(
          "'{0}' is not a key backup: it holds {1} encrypted private keys, not the two (signature and "
          "exchange) of a backup",
          "「{0}」不是金鑰備份：它存放了 {1} 把加密的私密金鑰，而不是備份該有的兩把（簽章與交換）");
    case Say::kCannotDecryptPair:
      return Both("cannot decrypt the {0} key (the {1} pair) of '{2}': wrong passphrase, or the file is damaged",
                  "無法解密第{0}把金鑰（{1}金鑰對，在「{2}」中）：密語錯誤，或檔案已損壞");
    case Say::kBackupPairUnusable:
      return Both("the {0} key (the {1} pair) of '{2}' is {3}", "第{0}把金鑰（{1}金鑰對，在「{2}」中）是 {3}");
    // This text states a cost as {3}, and the next entry exists for parameters that have no
    // meaningful one. BackupProblemText chooses between them by asking Malformed, although both
    // arise from the same problem code.
    case Say::kBackupPairTooCostly:
      return Both(
          "the key derivation of the {0} key (the {1} pair) of '{2}' is too costly ({3}); the backup is damaged "
          "or not ours",
          "第{0}把金鑰（{1}金鑰對，在「{2}」中）的金鑰衍生成本過高（{3}）；這份備份已損壞，或不是本程式製作的");
    case Say::kBackupPairMalformed:
      return Both(
          "the key derivation parameters of the {0} key (the {1} pair) of '{2}' are malformed (a count of zero, or "
          "an scrypt N that is not a power of two); the backup is damaged or not ours",
          "第{0}把金鑰（{1}金鑰對，在「{2}」中）的金鑰衍生參數格式錯誤（次數為零，或 scrypt 的 N 不是 2 "
          "的乘冪）；這份備份已損壞，或不是本程式製作的");
    case Say::kIterationCount:
      return Both("{0} iterations", "{0} 次迭代");
    case Say::kScryptCost:
      return Both("scrypt N={0}, r={1}, p={2}", "`scrypt` 參數 N={0}、r={1}、p={2}");
    case Say::kSameKeyTwice:
      return Both("'{0}' holds the same key twice; a backup holds two different pairs",
                  "「{0}」存放了兩次同一把金鑰；備份存放的是兩組不同的金鑰對");
    case Say::kKeyContainerBackup:
      return Both("your key container is the folder '{0}'; back it up with `cipherdesk-cli key export --out FILE`",
                  "您的金鑰容器是資料夾「{0}」；請用 `cipherdesk-cli key export --out FILE` 備份");
    case Say::kProgress:
      return Both("{0}%  {1} MiB of {2} MiB", "{0}%  {1} MiB／{2} MiB");
    // Begins with two spaces so that it can follow kProgress on the same line without a separator
    // of its own. Both languages keep them.
    case Say::kProgressRate:
      return Both("  {0} MiB/s  {1} left", "  {0} MiB/s  剩餘 {1}");
    // The joint between a line and its reason, used throughout this file for refused folders,
    // failed writes and named files. The Chinese form has the full-width colon and no space after
    // it. As Filled does not scan arguments again, the two sides may themselves be finished lines
    // with braces in them.
    case Say::kWithReason:
      return Both("{0}: {1}", "{0}：{1}");
    case Say::kCannotOpenFile:
      return Both("Cannot open file {0}", "無法開啟檔案「{0}」");
    case Say::kCannotCreateFile:
      return Both("Cannot create file {0}", "無法建立檔案「{0}」");
    case Say::kForeignEntryInSharedFolder:
      return Both("another user's symbolic link or file in a folder that others may write is not followed or replaced",
                  "在其他人可寫入的資料夾中，其他使用者的符號連結或檔案不會被跟隨或取代");
    case Say::kChangedSinceChecked:
      return Both("another file took its place after it was checked", "檢查之後，另一個檔案佔了它的位置");
    case Say::kChangedWhileRead:
      return Both("it changed after the run opened it; nothing was written", "執行期間它被改動了；沒有寫入任何東西");
    case Say::kStreamWriteError:
      return Both("{0}: stream write error", "{0}：寫入失敗");
    case Say::kSourceTooLarge:
      return Both("Cannot open file {0}: files of more than 2 GiB - 64 KiB are not supported",
                  "無法開啟檔案「{0}」：不支援超過 2 GiB - 64 KiB 的檔案");
    // This entry and the two after it are phrases that start with an article, so that they can
    // stand after "holds" in kKeyRefused or after "is" in kBackupPairUnusable. UnusableKeyText
    // decides which of the three applies.
    case Say::kKeyNotRsa:
      return Both("an {0} key; only RSA keys of {1} to {2} bits are used",
                  "{0} 金鑰；只使用 {1} 到 {2} 位元的 RSA 金鑰");
    case Say::kKeyTooWeak:
      return Both("an RSA key of {0} bits, too weak: at least {1} bits are required",
                  "{0} 位元的 RSA 金鑰，強度不足：至少需要 {1} 位元");
    case Say::kKeyTooLarge:
      return Both("an RSA key of {0} bits, more than the {1} supported", "{0} 位元的 RSA 金鑰，超過支援的 {1} 位元");
    case Say::kKeyRefused:
      return Both("the key pair file '{0}' holds {1}", "金鑰對檔案「{0}」存放的是 {1}");
    // SystemReason comes here for a language other than English, when kReasons has no entry for
    // the error. In English such an error gets the C library's text instead.
    case Say::kOtherSystemError:
      return Both("system error {0}", "系統錯誤 {0}");
    case Say::kUnknownOption:
      return Both("'{0}' is not an option of '{1}'", "「{0}」不是「{1}」的選項");
    case Say::kUnknownOptionSuggestion:
      return Both("'{0}' is not an option of '{1}'; did you mean '{2}'?",
                  "「{0}」不是「{1}」的選項；您是指「{2}」嗎？");
    // The number of a placeholder is its place among the arguments, not in the sentence: {0} is
    // the unknown word and {1} the command it was given to, yet the text shows {1} first because
    // that is how it was typed. {2} is the list of choices here and a single suggestion in the
    // next entry.
    case Say::kUnknownAction:
      return Both("'{1} {0}' is not a command; '{1}' takes {2}", "「{1} {0}」不是指令；「{1}」之後可用的是 {2}");
    case Say::kUnknownActionSuggestion:
      return Both("'{1} {0}' is not a command; did you mean '{1} {2}'?", "「{1} {0}」不是指令；您是指「{1} {2}」嗎？");
    case Say::kMissingAction:
      return Both("'{0}' needs one of {1}", "「{0}」之後需要指定 {1} 其中之一");
    case Say::kMissingCommand:
      return Both("no command given", "沒有指定指令");
    case Say::kMissingArgument:
      return Both("{0} is missing", "缺少 {0}");
    case Say::kMissingValue:
      return Both("{0} needs a value ({1})", "{0} 需要一個值（{1}）");
    case Say::kFlagWithValue:
      return Both("{0} takes no value", "{0} 不接受值");
    case Say::kUnexpectedArgument:
      return Both("unexpected argument '{0}'", "多出了不認得的引數「{0}」");
    case Say::kExcludes:
      return Both("{0} and {1} cannot be given together", "{0} 與 {1} 不能同時使用");
    case Say::kNeedsOption:
      return Both("{0} goes only with {1}", "{0} 只能與 {1} 一起使用");
    case Say::kStandardInputTwice:
      return Both("{0} and '-' as SRC both read standard input; give the password with -p or --password-file",
                  "{0} 與當作 SRC 的 '-' 都要讀取標準輸入；請改用 -p 或 --password-file 提供密碼");
    case Say::kInvalidWrap:
      return Both("--wrap takes a number of characters from 1 on, not '{0}'",
                  "--wrap 需要 1 以上的字元數，而不是「{0}」");
    // The Chinese sentence names the position before the character, so {1} comes before {0}. The
    // arguments are passed in the same order for both languages.
    case Say::kNotAHexDigit:
      return Both("the hex text holds '{0}' (character {1}), which is not a hexadecimal digit",
                  "十六進位文字的第 {1} 個字元「{0}」不是十六進位數字");
    case Say::kOddHexDigits:
      return Both("the hex text has an odd number of digits ({0}); every byte is two",
                  "十六進位文字的位數是奇數（{0}）；每個位元組是兩位");
    case Say::kHexTextTooLong:
      return Both("the hex text is longer than encrypt-text writes for its longest text ({0} MiB)",
                  "十六進位文字比 encrypt-text 為最長的文字（{0} MiB）所寫的還長");
    case Say::kZeroByteInPlaintext:
      return Both(
          "the plaintext holds a zero byte (byte {0}), which a terminal does not show; nothing was printed: "
          "redirect standard output for the whole plaintext, or give -f/--force",
          "明文含有零位元組（第 {0} 個位元組），終端機無法顯示；未印出任何內容：請重新導向標準輸出以取得完整明文，"
          "或加上 -f/--force");
    case Say::kHelpZeroByteNote:
      return Both(
          "A plaintext that holds a zero byte is written whole to a file or pipe; on a terminal it is refused "
          "(exit status 1) unless -f is given.",
          "含有零位元組的明文會完整寫入檔案或管線；輸出到終端機時會被拒絕（結束狀態 1），除非加上 -f。");
    case Say::kCannotOpenPublicKey:
      return Both("cannot open the public key file '{0}': {1}", "無法開啟公開金鑰檔案「{0}」：{1}");
    case Say::kCannotReadPublicKey:
      return Both("cannot read the public key file '{0}': {1}", "無法讀取公開金鑰檔案「{0}」：{1}");
    case Say::kNotAPublicKey:
      return Both(
          "'{0}' is not an RSA public key (a PEM public key, as 'key export --public' writes, or a "
          "PUBLICKEYBLOB)",
          "「{0}」不是 RSA 公開金鑰（'key export --public' 所寫的 PEM 公開金鑰，或 PUBLICKEYBLOB）");
    case Say::kPublicKeyExists:
      return Both("'{0}' already exists; a key export never replaces a file", "「{0}」已存在；金鑰匯出絕不取代檔案");
    case Say::kCannotWritePublicKey:
      return Both("cannot write the public key file '{0}': {1}", "無法寫入公開金鑰檔案「{0}」：{1}");
    case Say::kPublicKeyExported:
      return Both(
          "wrote the exchange public key of the key container '{0}' to '{1}' ({2}); whoever has it can "
          "encrypt for you with 'cipherdesk-cli encrypt -r'",
          "已把金鑰容器「{0}」的交換公開金鑰寫入「{1}」（{2}）；擁有它的人可以用 'cipherdesk-cli encrypt -r' "
          "為您加密");
    case Say::kRecipientTooWeak:
      return Both("'{0}' holds an RSA key of {1} bits, too weak to encrypt for: at least {2} bits are required",
                  "「{0}」存放的是 {1} 位元的 RSA 金鑰，強度不足，不能為它加密：至少需要 {2} 位元");
    case Say::kRecipientTooLong:
      return Both("'{0}' holds an RSA key of {1} bits, longer than any that can be encrypted for: at most {2} bits",
                  "「{0}」存放的是 {1} 位元的 RSA 金鑰，超過能為其加密的長度：至多 {2} 位元");
    case Say::kRecipientBadModulus:
      return Both(
          "'{0}' holds an RSA key whose modulus is not a positive odd number, which no real key has: the file is "
          "damaged or made to fail",
          "「{0}」存放的 RSA 金鑰的模數不是正奇數，真正的金鑰不會如此：檔案已損壞，或是刻意造成失敗的");
    case Say::kRecipientEvenExponent:
      return Both(
          "'{0}' holds an RSA key with an even public exponent, which no real key has: the file is damaged or made "
          "to fail",
          "「{0}」存放的 RSA 金鑰的公開指數是偶數，真正的金鑰不會如此：檔案已損壞，或是刻意造成失敗的");
    case Say::kRecipientSmallExponent:
      return Both(
          "'{0}' holds an RSA key with the public exponent {1}, too small to encrypt for safely: at least {2} is "
          "required",
          "「{0}」存放的 RSA 金鑰的公開指數為 {1}，太小，無法安全地為它加密：至少需要 {2}");
    case Say::kRecipientFailsCheck:
      return Both("'{0}' holds an RSA key that fails OpenSSL's public key check: the file is damaged or made to fail",
                  "「{0}」存放的 RSA 金鑰未通過 OpenSSL 的公開金鑰檢查：檔案已損壞，或是刻意造成失敗的");
    case Say::kSentToRecipient:
      return Both("only the key container of {0} decrypts it; you cannot",
                  "只有 {0} 的金鑰容器能解密它；您自己無法解密");
    case Say::kHelpPublic:
      return Both(
          "Write the exchange pair's public key instead (PEM, its fingerprint in a comment line), for others "
          "to encrypt for you; no passphrase",
          "改為寫出交換金鑰對的公開金鑰（PEM，指紋寫在註解行），讓別人可以為您加密；不需要密語");
    case Say::kHelpPublicNote:
      return Both(
          "With --public the file holds no secret: hand it to whoever is to encrypt for you, and let them "
          "check its fingerprint with you ('cipherdesk-cli key show FILE').",
          "加上 --public 時檔案不含任何秘密：把它交給要為您加密的人，並請對方與您核對指紋"
          "（'cipherdesk-cli key show FILE'）。");
    case Say::kHelpCommentForOthers:
      return Both("for others to encrypt for you", "讓別人為您加密");
    case Say::kHelpShowFile:
      return Both("A public key file to show instead of your key container",
                  "要顯示的公開金鑰檔案，而不是您的金鑰容器");
    case Say::kHelpCommentCheckKey:
      return Both("check a key you were given", "核對別人給您的金鑰");
    case Say::kHelpRecipient:
      return Both("Encrypt for the owner of the public key in FILE (from 'key export --public') instead of yourself",
                  "為 FILE 中公開金鑰（來自 'key export --public'）的擁有者加密，而不是為您自己");
    case Say::kHelpRecipientNote:
      return Both(
          "With -r the session key is wrapped under the recipient's public key alone, in the same key-header "
          "form: only their key container decrypts the file, and you cannot decrypt what you sent. A key "
          "under 2048 bits is refused.",
          "加上 -r 時工作階段金鑰只以收件人的公開金鑰包裝，格式同樣是檔頭金鑰：只有對方的金鑰容器能解密，"
          "您自己也無法解密寄出的資料。不接受 2048 位元以下的金鑰。");
    case Say::kHelpEncryptFilesSummary:
      return Both("Encrypt each file into FILE.EnCrypt next to it", "把每個檔案加密成旁邊的 FILE.EnCrypt");
    case Say::kHelpDecryptFilesSummary:
      return Both("Decrypt each X.EnCrypt into X next to it", "把每個 X.EnCrypt 解密成旁邊的 X");
    case Say::kHelpCommentDryRunFolder:
      return Both("what a run over the folder would write", "列出走訪資料夾時會寫出的檔案");
    case Say::kHelpCommentEveryEnCrypt:
      return Both("every .EnCrypt file under the folder", "資料夾下的每個 .EnCrypt 檔案");
    case Say::kHelpBatchPaths:
      return Both("Files, and with -r folders, to work on", "要處理的檔案，加上 -r 時也可以是資料夾");
    case Say::kHelpRecursive:
      return Both("Go through the folders given, and theirs", "走訪所給的資料夾及其下的資料夾");
    case Say::kHelpBatchForce:
      return Both("Replace outputs that exist", "取代已存在的輸出檔");
    case Say::kHelpDryRun:
      return Both("List what would be written, and write nothing", "列出會寫出的檔案，但不寫入任何東西");
    case Say::kHelpNullSeparated:
      return Both(
          "With --dry-run: each file that would be written, then its output, the names as they are, each ended by "
          "a zero byte (for xargs -0)",
          "與 --dry-run 一起使用：列出每個會處理的檔案及其輸出檔，檔名保持原樣，各以零位元組結尾（供 xargs -0 使用）");
    case Say::kHelpFileBatchNote:
      return Both(
          "Each file F is written to F.EnCrypt next to it, each X.EnCrypt back to X (another file named on the command line to F.DeCrypt). With -r folders are walked: links are not followed, temporary files are left alone, and only the files the command is for are taken. An existing output is skipped unless -f. Every file's outcome is said on its own line, the run goes on past a failed file and a summary ends it; the exit status is 1 when a file failed. A password is asked once for the whole run.",
          "每個檔案 F 都寫成旁邊的 F.EnCrypt，每個 X.EnCrypt 寫回 X（命令列上指定的其他檔案寫成 F.DeCrypt）。加上 -r 時會走訪資料夾：不跟隨連結、不處理暫存檔，只取這個指令要處理的檔案。已存在的輸出檔會略過，除非加上 -f。每個檔案的結果各占一行，遇到失敗的檔案仍會繼續，最後印出總計；有檔案失敗時結束狀態是 1。整個執行只詢問一次密碼。");
    case Say::kHelpCommentForBob:
      return Both("only Bob decrypts it", "只有 Bob 能解密");
    case Say::kUnreadableCommandLine:
      return Both("the command line cannot be read", "無法解讀命令列");
    // The outer frame of the usage errors: UsageErrorText puts its finished line in {0} and the
    // program with its command in {1}. Unknown commands are returned without this frame.
    case Say::kSeeCommandHelp:
      return Both("{0}; see '{1} --help'", "{0}；請見 '{1} --help'");
    // Stands between two items of a list. The English one includes its space, while the Chinese
    // enumeration comma needs none.
    case Say::kListSeparator:
      return Both(", ", "、");
    case Say::kHelpUsage:
      return Both("Usage:", "用法：");
    case Say::kHelpProgramSummary:
      return Both(
          "Encrypts and decrypts files and texts with RC4, under a random key wrapped for your key container "
          "or under a password.",
          "以 RC4 加密與解密檔案和文字：使用為您的金鑰容器包裝的隨機金鑰，或使用密碼。");
    case Say::kHelpCommands:
      return Both("Commands:", "指令：");
    case Say::kHelpArguments:
      return Both("Arguments:", "引數：");
    case Say::kHelpOptions:
      return Both("Options:", "選項：");
    case Say::kHelpOptionsPlaceholder:
      return Both("[OPTIONS]", "[選項]");
    case Say::kHelpExample:
      return Both("Example:", "範例：");
    case Say::kHelpExamples:
      return Both("Examples:", "範例：");
    case Say::kHelpHelpCommand:
      return Both("Show the help of cipherdesk-cli or of one COMMAND ('key export' for an action of 'key')",
                  "顯示 cipherdesk-cli 或某個指令（COMMAND）的說明（'key' 的動作寫成 'key export'）");
    case Say::kHelpHelpOption:
      return Both("Show this help and exit", "顯示這份說明後結束");
    case Say::kHelpVersionOption:
      return Both("Print the version and exit", "顯示版本後結束");
    case Say::kHelpMore:
      return Both(
          "Run 'cipherdesk-cli help COMMAND' or 'cipherdesk-cli COMMAND --help' for a command's options, "
          "examples and exit codes.",
          "執行 'cipherdesk-cli help COMMAND' 或 'cipherdesk-cli COMMAND --help' 可看到指令的選項、範例與結束狀態。");
    // The three codes for an interrupted run follow the shell's custom of 128 plus the signal's
    // number: SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143, SIGHUP is 1 and gives 129.
    case Say::kHelpExitStatus:
      return Both(
          "Exit status: 0 success; 1 failure (said on standard error); 2 usage error (unknown command or "
          "option, no terminal for -p, an empty password); 130, 143, 129 interrupted by SIGINT, SIGTERM or "
          "SIGHUP (the output in progress removed).",
          "結束狀態：0 成功；1 失敗（在標準錯誤上說明）；2 用法錯誤（不認得的指令或選項、-p 沒有終端機、密碼是空的）；"
          "130、143、129 被 SIGINT、SIGTERM 或 SIGHUP 中斷（進行中的輸出已移除）。");
    case Say::kCompatWarning:
      return Both(
          "warning: --compat enciphers every 1000 bytes with the same keystream, as the platform does, so "
          "any two chunks taken together give away each other's plaintext; use it only for data the "
          "platform must read",
          "警告：--compat 會像原平台一樣，以同一段金鑰流加密每 1000 個位元組，任兩段放在一起就會洩漏彼此的明文；"
          "只在資料必須給原平台讀取時使用");
    case Say::kCompatNeedsPassword:
      return Both(
          "--compat applies to password data: give -p, --password-file or --password-stdin (without a "
          "password the data is wrapped for your own key container, which needs no --compat)",
          "--compat 只適用於密碼形式的資料：請加上 -p、--password-file 或 --password-stdin"
          "（不用密碼時資料以您自己的金鑰容器加密，不需要 --compat）");
    case Say::kCompatUnknown:
      return Both("--compat takes 'windows' or 'windows-base', not '{0}'",
                  "--compat 只接受 'windows' 或 'windows-base'，而不是「{0}」");
    case Say::kWrappedForMissingKey:
      return Both(
          "{0}: this data was wrapped for an RSA key of {1} bits that your key container does not hold; if it "
          "came from the platform, import that key first: 'cipherdesk-cli key import FILE' (a "
          "PRIVATEKEYBLOB, PVK or PEM file)",
          "{0}：這份資料是為一把 {1} 位元的 RSA 金鑰包裝的，而您的金鑰容器沒有這把金鑰；若它來自原平台，請先匯入那把金鑰："
          "'cipherdesk-cli key import FILE'（PRIVATEKEYBLOB、PVK 或 PEM 檔案）");
    case Say::kKeyImported:
      return Both(
          "imported the {0} key of '{1}' into the key container '{2}' as a decrypt-only key: it opens what was "
          "wrapped for it and never wraps new data",
          "已把 {0} 金鑰（來自「{1}」）匯入金鑰容器「{2}」，作為只供解密的金鑰：它能開啟為它包裝的資料，絕不用來包裝新資料");
    case Say::kKeyAlreadyKept:
      return Both("the key container '{0}' already holds the key of '{1}'; nothing changed",
                  "金鑰容器「{0}」已存放「{1}」的金鑰；沒有任何變更");
    case Say::kKeyIsOwnPair:
      return Both("the key of '{0}' is one of the key container '{1}''s own pairs; nothing changed",
                  "「{0}」的金鑰就是金鑰容器「{1}」自己的金鑰對之一；沒有任何變更");
    case Say::kWeakImportedKey:
      return Both(
          "warning: this key has only {0} bits: anyone who factors it can open everything wrapped for it; "
          "move such data onto your own key with 'cipherdesk-cli recrypt FILE...'",
          "警告：這把金鑰只有 {0} 位元：任何能分解它的人都能開啟為它包裝的一切；"
          "請用 'cipherdesk-cli recrypt FILE...' 把這些資料改以您自己的金鑰加密");
    case Say::kDecryptOnlyLine:
      return Both("decrypt only", "只供解密");
    case Say::kDecryptOnlyRestored:
      return Both("decrypt-only keys in the backup: {0}, of which {1} were added",
                  "備份中只供解密的金鑰：{0} 把，其中新增 {1} 把");
    case Say::kCannotDecryptKey:
      return Both("cannot decrypt decrypt-only key {0} of '{1}': wrong passphrase, or the file is damaged",
                  "無法解密第 {0} 把只供解密的金鑰（在「{1}」中）：密語錯誤，或檔案已損壞");
    case Say::kBackupKeyUnusable:
      return Both("decrypt-only key {0} of '{1}' is {2}", "第 {0} 把只供解密的金鑰（在「{1}」中）是 {2}");
    case Say::kBackupKeyTooCostly:
      return Both(
          "the key derivation of decrypt-only key {0} of '{1}' is too costly ({2}); the backup is damaged or "
          "not ours",
          "第 {0} 把只供解密的金鑰（在「{1}」中）的金鑰衍生成本過高（{2}）；這份備份已損壞，或不是本程式製作的");
    case Say::kBackupKeyMalformed:
      return Both(
          "the key derivation parameters of decrypt-only key {0} of '{1}' are malformed (a count of zero, or an "
          "scrypt N that is not a power of two); the backup is damaged or not ours",
          "第 {0} 把只供解密的金鑰（在「{1}」中）的金鑰衍生參數格式錯誤（次數為零，或 scrypt 的 N 不是 2 "
          "的乘冪）；這份備份已損壞，或不是本程式製作的");
    case Say::kUnrecognisedKeyFile:
      return Both(
          "'{0}' is neither a key backup nor a private key this program reads (a PRIVATEKEYBLOB, a PVK "
          "file, or PEM or DER PKCS #8 or PKCS #1)",
          "「{0}」既不是金鑰備份，也不是本程式能讀取的私密金鑰（PRIVATEKEYBLOB、PVK 檔案，或 PEM、DER 格式的 "
          "PKCS #8、PKCS #1）");
    case Say::kPublicKeyOnly:
      return Both("'{0}' holds a public key only; importing needs the private key",
                  "「{0}」只存放公開金鑰；匯入需要私密金鑰");
    case Say::kKeyFileDamaged:
      return Both("'{0}' looks like a {1} key file but cannot be read: it is damaged or cut short",
                  "「{0}」看似 {1} 金鑰檔案，但無法讀取：檔案已損壞或不完整");
    case Say::kKeyFilePassphrase:
      return Both("cannot open the {0} key file '{1}': wrong passphrase, or the file is damaged",
                  "無法開啟 {0} 金鑰檔案「{1}」：密語錯誤，或檔案已損壞");
    case Say::kKeyFileUnusable:
      return Both("'{0}' holds {1}", "「{0}」存放的是 {1}");
    case Say::kKeyFileTooCostly:
      return Both("the key derivation of '{0}' is too costly ({1}); the file is damaged, or made to keep us busy",
                  "「{0}」的金鑰衍生成本過高（{1}）；檔案已損壞，或是刻意要拖住本程式");
    case Say::kKeyFileMalformed:
      return Both(
          "the key derivation parameters of '{0}' are malformed (a count of zero, or an scrypt N that is not a power "
          "of two); the file is damaged",
          "「{0}」的金鑰衍生參數格式錯誤（次數為零，或 scrypt 的 N 不是 2 的乘冪）；檔案已損壞");
    case Say::kNotEnoughMemoryToRead:
      return Both("not enough memory to read '{0}'", "記憶體不足，無法讀取「{0}」");
    case Say::kCannotStoreKey:
      return Both("cannot store the key in '{0}' (error {1})", "無法把金鑰存放到「{0}」（錯誤 {1}）");
    case Say::kDecryptOnlyUnreadable:
      return Both("'{0}' is not a readable decrypt-only key; the file is damaged",
                  "「{0}」不是可讀取的只供解密金鑰；檔案已損壞");
    case Say::kKeyPassphrasePrompt:
      return Both("Passphrase for the key file: ", "金鑰檔案的密語：");
    case Say::kInspectKeyHeader:
      return Both("{0}: key header (N = {1}), wrapped for an RSA key of {2} bits; {3} bytes of ciphertext",
                  "{0}：檔頭金鑰（N = {1}），為 {2} 位元的 RSA 金鑰包裝；密文 {3} 個位元組");
    case Say::kInspectHeaderCut:
      return Both("{0}: a key header (N = {1}) cut short: the file has only {2} bytes; damaged",
                  "{0}：不完整的檔頭金鑰（N = {1}）：檔案只有 {2} 個位元組；已損壞");
    // The two leading spaces set this off as a detail beneath another line, and the related
    // entries that follow have them too. They belong to the text in both languages, so trimming a
    // form would break the layout.
    case Say::kInspectOpenedByOwn:
      return Both("  opened by your exchange pair {0} ({1}-bit session key, one keystream); needs no --compat",
                  "  由您的交換金鑰對 {0} 開啟（{1} 位元的工作階段金鑰，單一金鑰流）；不需要 --compat");
    case Say::kInspectOpenedByDecryptOnly:
      return Both(
          "  opened by the decrypt-only key {0}: the platform's data ({1}-bit session key, keystream restarted "
          "at every 1000 bytes, handled without --compat); 'cipherdesk-cli recrypt' moves it onto your own key",
          "  由只供解密的金鑰 {0} 開啟：原平台的資料（{1} 位元的工作階段金鑰，每 1000 個位元組重新開始金鑰流，"
          "不需要 --compat）；'cipherdesk-cli recrypt' 可改以您自己的金鑰加密");
    case Say::kInspectOpenedForRecipient:
      return Both(
          "  opened by the decrypt-only key {0}: the platform's data, or written for a recipient key ({1}-bit "
          "session key; whether its keystream restarts at every 1000 bytes, its content tells, and decrypt tries "
          "both); 'cipherdesk-cli recrypt' moves it onto your own key",
          "  由只供解密的金鑰 {0} 開啟：原平台的資料，或是為收件者金鑰寫的（{1} 位元的工作階段金鑰；"
          "金鑰流是否每 1000 個位元組重新開始，由內容判斷，解密時兩種都會試）；'cipherdesk-cli recrypt' 可改以您自己的金鑰加密");
    case Say::kInspectNoKey:
      return Both(
          "  no key of your key container opens it; if it came from the platform, 'cipherdesk-cli key "
          "import FILE' brings in the key it was wrapped for",
          "  您的金鑰容器沒有金鑰能開啟它；若它來自原平台，'cipherdesk-cli key import FILE' 可匯入為它包裝的金鑰");
    case Say::kInspectPasswordData:
      return Both(
          "{0}: no key header: password data, or damaged; {1} bytes. Whether it needs --compat cannot be told "
          "from the data (it carries no check): try without, then with --compat windows or windows-base",
          "{0}：沒有檔頭金鑰：密碼形式的資料，或已損壞；{1} 個位元組。資料中沒有任何檢查值，無法看出是否需要 --compat："
          "請先不加，再試 --compat windows 或 windows-base");
    case Say::kInspectEmpty:
      return Both("{0}: empty", "{0}：空的");
    case Say::kRecrypted:
      return Both("{0}: now encrypted under your own key", "{0}：已改以您自己的金鑰加密");
    case Say::kRecryptAlreadyOwn:
      return Both("{0}: already wrapped for your own exchange pair; left as it is",
                  "{0}：已經是為您自己的交換金鑰對包裝的；維持原狀");
    case Say::kRecryptLeftAsItWas:
      return Both("{0}: left as it was", "{0}：維持原狀，未做變更");
    case Say::kRecryptNotRegular:
      return Both("{0}: not a regular file (recrypt replaces regular files only, not links or folders)",
                  "{0}：不是一般檔案（recrypt 只取代一般檔案，不處理連結或資料夾）");
    case Say::kRecryptNeedsPassword:
      return Both(
          "{0}: no key header: give the password it was encrypted with (-p, --password-file or "
          "--password-stdin), and --compat windows or windows-base if the platform wrote it",
          "{0}：沒有檔頭金鑰：請提供加密時的密碼（-p、--password-file 或 --password-stdin），"
          "若是原平台寫的，再加上 --compat windows 或 windows-base");
    case Say::kRecryptMismatch:
      return Both("{0}: the new encryption did not decrypt to the same plaintext",
                  "{0}：新的加密結果解密後與原明文不同");
    case Say::kRecryptChanged:
      return Both("{0}: the file changed while it was being recrypted", "{0}：重新加密期間檔案已被變更");
    case Say::kRecryptCannotReplace:
      return Both("{0}: cannot put the new file in its place: {1}", "{0}：無法以新檔案取代它：{1}");
    case Say::kRecryptCannotWork:
      return Both("{0}: cannot make the new file beside it: {1}", "{0}：無法在旁邊建立新檔案：{1}");
    case Say::kRecryptNotSynced:
      return Both(
          "warning: {0}: the new file is in place, but its folder could not be synced; the change may not "
          "survive a crash",
          "警告：{0}：新檔案已就位，但無法同步它所在的資料夾；這項變更可能無法在當機後保留");
    case Say::kRecryptSummary:
      return Both("recrypted {0} of {1} files; {2} failed", "已重新加密 {0} 個檔案（共 {1} 個）；{2} 個失敗");
    // This group makes the same distinctions as the kSense warnings, random from the first byte or
    // only after 1000, and with or without --compat. It has no "warning:" in front, because the
    // outcome differs: the file is not replaced, and the line says so.
    case Say::kRecryptRandom:
      return Both(
          "{0}: its decryption looks random from the first byte, so it is not replaced: a wrong password, most "
          "likely; try another, or --compat windows-base if the platform's Base provider wrote it",
          "{0}：解密結果從第一個位元組起就像亂數，所以不取代它：最可能是密碼錯誤；請試另一個密碼，"
          "若是原平台的 Base 提供者寫的，請加上 --compat windows-base");
    case Say::kRecryptRandomWithCompat:
      return Both(
          "{0}: its decryption looks random from the first byte, so it is not replaced: a wrong password, or a "
          "--compat it does not need; try another password, without --compat, or with the other value",
          "{0}：解密結果從第一個位元組起就像亂數，所以不取代它：密碼錯誤，或是它不需要這個 --compat；"
          "請試另一個密碼、不加 --compat，或改用另一個值");
    case Say::kRecryptFirstChunkWithoutCompat:
      return Both(
          "{0}: only the first 1000 bytes of its decryption make sense, so it is not replaced: the platform wrote "
          "it, most likely; try --compat windows",
          "{0}：解密結果只有前 1000 個位元組合理，所以不取代它：最可能是原平台寫的；請試 --compat windows");
    case Say::kRecryptFirstChunkWithCompat:
      return Both(
          "{0}: only the first 1000 bytes of its decryption make sense, so it is not replaced: it was not written "
          "the platform's way, most likely; try without --compat",
          "{0}：解密結果只有前 1000 個位元組合理，所以不取代它：最可能不是以原平台的方式寫的；請試不加 --compat");
    case Say::kRecryptCannotShow:
      return Both(
          "{0}: its decryption cannot be shown right (it looks random after its start, as compressed or encrypted "
          "data does, or it is too short to tell), so it is not replaced; check it with 'cipherdesk-cli decrypt', "
          "then recrypt it with --force, which keeps the original as {1}",
          "{0}：無法證明解密結果正確（它在開頭之後像亂數，壓縮或加密過的資料就是如此，或是太短而無從判斷），"
          "所以不取代它；請先用 'cipherdesk-cli decrypt' 檢查，再加上 --force 重新加密，原檔會保留為 {1}");
    case Say::kRecryptKeptOriginal:
      return Both("{0}: the original is kept as {1}", "{0}：原檔保留為 {1}");
    case Say::kRecryptKeptExists:
      return Both("{0}: {1} exists already; move it aside to recrypt with --force",
                  "{0}：{1} 已存在；請先把它移開，再加上 --force 重新加密");
    case Say::kRecryptCannotKeep:
      return Both("{0}: cannot keep the original as {1}: {2}", "{0}：無法把原檔保留為 {1}：{2}");
    case Say::kRecryptEarlierWorkingFolder:
      return Both(
          "warning: {0} is a working folder that an earlier version of recrypt left behind when it was stopped; "
          "it may hold a whole plaintext: look inside, and remove it",
          "警告：{0} 是舊版 recrypt 被中止時留下的工作資料夾；裡面可能有完整的明文：請檢查後把它刪除");
    // Spells out the name under which the original is kept, whereas kRecryptKeptOriginal and its
    // neighbours receive that name as {1}. If the suffix changes, the messages follow by
    // themselves but this help text must be edited by hand.
    case Say::kHelpRecryptForce:
      return Both(
          "Also replace what cannot be shown right (data that looks random after its start: compressed or "
          "encrypted files, or too short to tell), keeping the original as FILE.before-recrypt",
          "也取代無法證明正確的檔案，並把原檔保留為 FILE.before-recrypt（無法證明正確的是在開頭之後像亂數的資料，"
          "如壓縮或加密過的檔案，或太短而無從判斷的資料）");
    case Say::kHelpRecryptCheckNote:
      return Both(
          "The data carries no check, so the decryption is looked at for sense: a wrong password makes it random "
          "from the first byte, the wrong keystream rule from byte 1001. A file whose decryption cannot be shown "
          "right is left as it was, with the reason; data that is random-looking itself (already compressed or "
          "encrypted) cannot be shown right, which --force accepts.",
          "資料不帶任何檢查值，所以會檢查解密結果是否合理：密碼錯誤會使它從第一個位元組起像亂數，"
          "金鑰流規則錯誤則從第 1001 個位元組起。無法證明解密正確的檔案維持原狀，並說明原因；"
          "本身就像亂數的資料（已壓縮或加密過的）無法證明正確，--force 可接受它。");
    case Say::kHelpInitSummary:
      return Both("Create your key container and its two key pairs where missing",
                  "建立您的金鑰容器及其兩組金鑰對（缺少的部分）");
    case Say::kHelpEncryptSummary:
      return Both("Encrypt the file SRC into DST", "把檔案 SRC 加密成 DST");
    case Say::kHelpDecryptSummary:
      return Both("Decrypt the file SRC into DST", "把檔案 SRC 解密成 DST");
    case Say::kHelpEncryptTextSummary:
      return Both("Encrypt the text on standard input; print its hex text on standard output",
                  "加密標準輸入上的文字，並在標準輸出印出它的十六進位文字");
    case Say::kHelpDecryptTextSummary:
      return Both("Decrypt the hex text on standard input; print the text on standard output",
                  "解密標準輸入上的十六進位文字，並在標準輸出印出文字");
    case Say::kHelpKeySummary:
      return Both("Show, back up or restore your key pairs", "顯示、備份或還原您的金鑰對");
    case Say::kHelpKeyShowSummary:
      return Both("Print your key container's name, folder and both pairs' fingerprints",
                  "印出您的金鑰容器的名稱、資料夾與兩組金鑰對的指紋");
    case Say::kHelpKeyExportSummary:
      return Both("Write both key pairs, encrypted under a passphrase, to a new file (never replaced)",
                  "把兩組金鑰對以密語加密後寫入一個新檔案（絕不取代既有檔案）");
    case Say::kHelpKeyImportSummary:
      return Both("Restore both key pairs from a backup into your key container (a stored pair is never replaced)",
                  "從備份把兩組金鑰對還原到您的金鑰容器（已存放的金鑰對絕不會被取代）");
    case Say::kHelpInspectSummary:
      return Both("Say for each FILE its form, which key of your container opens it, and whether it needs --compat",
                  "說明每個 FILE 的形式、您的容器中哪把金鑰能開啟它，以及是否需要 --compat");
    case Say::kHelpRecryptSummary:
      return Both("Encrypt each FILE again under your own key and keystream, replacing it once checked",
                  "以您自己的金鑰與金鑰流重新加密每個 FILE，檢查無誤後取代它");
    case Say::kHelpEncryptSource:
      return Both("The file to encrypt ('-': standard input)", "要加密的檔案（'-'：標準輸入）");
    case Say::kHelpEncryptDestination:
      return Both("The encrypted file to write ('-': standard output, never a terminal)",
                  "要寫入的加密檔案（'-'：標準輸出，不能是終端機）");
    case Say::kHelpDecryptSource:
      return Both("The encrypted file ('-': standard input)", "加密的檔案（'-'：標準輸入）");
    case Say::kHelpDecryptDestination:
      return Both("The file to write the plaintext to ('-': standard output)", "要寫入明文的檔案（'-'：標準輸出）");
    case Say::kHelpEncryptForce:
      return Both("Replace DST if it exists", "DST 已存在時取代它");
    case Say::kHelpDecryptForce:
      return Both("Replace DST if it exists; write binary plaintext to standard output even when it is a terminal",
                  "DST 已存在時取代它；即使標準輸出是終端機也寫出二進位明文");
    case Say::kHelpDecryptTextForce:
      return Both("Print the plaintext on a terminal even when it is binary", "即使明文是二進位資料也印到終端機");
    case Say::kHelpPasswordTwice:
      return Both("Ask for the password on the terminal, twice", "在終端機上詢問密碼，問兩次");
    case Say::kHelpPasswordOnce:
      return Both("Ask for the password on the terminal", "在終端機上詢問密碼");
    case Say::kHelpPasswordFile:
      return Both("Use the first line of FILE as the password", "以 FILE 的第一行作為密碼");
    case Say::kHelpPasswordStdin:
      return Both("Read the password from the first line of standard input", "從標準輸入的第一行讀取密碼");
    case Say::kHelpCompat:
      return Both(
          "Password data as the platform's own CryptoAPI writes it: 'windows' (its default provider) or 'windows-base' (its Base provider, 40-bit keys); every 1000 bytes then share one keystream",
          "像原平台的 CryptoAPI 那樣處理密碼形式的資料：'windows'（它的預設提供者）或 'windows-base'（它的 Base 提供者，40 位元金鑰）；此時每 1000 個位元組共用同一段金鑰流");
    case Say::kHelpQuiet:
      return Both("Print nothing on success; errors, and keys made, still show",
                  "成功時不印任何訊息；錯誤與新建立的金鑰仍會顯示");
    case Say::kHelpWrap:
      return Both("Break the hex text into lines of N characters (default: one line)",
                  "把十六進位文字分成每行 N 個字元（預設：一行）");
    case Say::kHelpPassphraseFile:
      return Both("Use the first line of FILE as the backup's passphrase (default: ask on the terminal)",
                  "以 FILE 的第一行作為備份的密語（預設：在終端機上詢問）");
    case Say::kHelpPassphraseStdin:
      return Both("Read the backup's passphrase from the first line of standard input",
                  "從標準輸入的第一行讀取備份的密語");
    case Say::kHelpOut:
      return Both("The backup file to create", "要建立的備份檔案");
    case Say::kHelpImportFile:
      return Both("The backup made by 'key export', or a private key file of the platform",
                  "由 'key export' 製作的備份，或原平台的私密金鑰檔案");
    case Say::kHelpInspectFiles:
      return Both("The files to look at", "要查看的檔案");
    case Say::kHelpRecryptFiles:
      return Both("The encrypted files to move onto your own key", "要改以您自己的金鑰加密的檔案");
    // A help text that has a placeholder, so it must be fetched through Text with the limit as its
    // argument. Format would return it with the "{0}" still in it.
    case Say::kHelpEncryptTextInput:
      return Both("Standard input holds the text (at most {0} MiB, UTF-8, in code page 950's characters).",
                  "標準輸入放的是文字（最多 {0} MiB，UTF-8，只含字碼頁 950 的字元）。");
    case Say::kHelpDecryptTextInput:
      return Both(
          "Standard input holds the hex text (at most {0} MiB): pairs of hexadecimal digits, either case, with white space and line breaks anywhere among them.",
          "標準輸入放的是十六進位文字（最多 {0} MiB）：成對的十六進位數字，大小寫皆可，其間任何位置都可以有空白與換行。");
    case Say::kHelpRecryptSteps:
      return Both(
          "Each file is decrypted with whatever opens it (a decrypt-only key you imported, or the password given, with --compat if the platform wrote it) and encrypted again without a password under your own exchange pair, the plaintext passing through memory only; the new file is decrypted and compared, and put in the old file's place only once the decryption is shown right and the old file is unchanged. A file that fails is left as it was; the run goes on.",
          "每個檔案都以能開啟它的金鑰解密（您匯入的只供解密金鑰，或所給的密碼；若是原平台寫的再加上 --compat），再不用密碼以您自己的交換金鑰對重新加密，明文只經過記憶體；新檔案解密比對無誤，且證明解密正確、原檔未被變更後，才取代原檔案。失敗的檔案維持原狀，其餘照常進行。");
    case Say::kHelpCommentOnlyYours:
      return Both("only your key container decrypts it", "只有您的金鑰容器能解密");
    case Say::kHelpCommentAsksPassword:
      return Both("asks for a password", "會詢問密碼");
    case Say::kHelpCommentWrapMail:
      return Both("lines of 64 characters, as in a mail", "每行 64 個字元，適合郵件");
    case Say::kHelpCommentAsksTwice:
      return Both("asks for the passphrase twice", "會詢問兩次密語");
    case Say::kHelpCommentNewMachine:
      return Both("on the new machine", "在新電腦上");
    case Say::kHelpCommentPlatformKey:
      return Both("a key of the platform, decrypt-only", "原平台的金鑰，只供解密");
    case Say::kHelpPasswordFormNote:
      return Both(
          "A password selects the password form. The format stores no salt, so every file encrypted under one password shares one keystream: two such files taken together give away each other's plaintext. Without a password, a new random key, wrapped for your key container, travels with the data and there is no such weakness.",
          "給了密碼就是密碼形式。這個格式不存鹽值，所以同一個密碼加密的每個檔案都共用同一段金鑰流：任兩個這樣的檔案放在一起就會洩漏彼此的明文。不用密碼時，一把為您的金鑰容器包裝的新隨機金鑰會隨資料一起存放，沒有這個弱點。");
    case Say::kHelpWrongPasswordNote:
      return Both(
          "The password form carries no check, so a wrong password gives wrong output (and the exit status 0); the output is looked at, and a warning says when it looks random. That cannot tell data that is random-looking itself (already encrypted). The data carries no integrity check either.",
          "密碼形式不帶任何檢查值，所以錯誤的密碼會得到錯誤的輸出（結束狀態仍是 0）；程式會檢查輸出，若它像亂數會提出警告。但本身就像亂數的資料（已加密過的）無法分辨。資料也沒有完整性檢查。");
    case Say::kHelpPipeNote:
      return Both(
          "With '-' for DST the output goes to standard output; a run that fails still exits non-zero, but a pipe may already have received part of the data.",
          "DST 是 '-' 時輸出到標準輸出；失敗的執行仍以非零狀態結束，但管線可能已收到部分資料。");
    case Say::kHelpFingerprintNote:
      return Both(
          "A fingerprint is SHA256: and the unpadded base64 of the SHA-256 of the public key's DER SubjectPublicKeyInfo, as ssh shows them. Without a key container the command fails and creates nothing.",
          "指紋是 SHA256: 加上公開金鑰 DER SubjectPublicKeyInfo 的 SHA-256 值的 base64（不補 =），與 ssh 顯示的相同。沒有金鑰容器時這個指令會失敗，且不建立任何東西。");
    // The algorithms and the iteration count are fixed words here, not arguments. Whoever changes
    // how a backup is encrypted has to bring both languages of this note into line, as nothing
    // compares them.
    case Say::kHelpBackupNote:
      return Both(
          "Each key is an encrypted PKCS #8 PEM block (PBES2: PBKDF2-HMAC-SHA256 with 600,000 iterations, AES-256-CBC), so 'openssl pkey' reads it without this program. Keep the backup, and its passphrase, somewhere else than the keys themselves.",
          "每把金鑰都是加密的 PKCS #8 PEM 區塊（PBES2：PBKDF2-HMAC-SHA256 迭代 600,000 次，AES-256-CBC），不用本程式，'openssl pkey' 也能讀取。請把備份與它的密語存放在金鑰以外的地方。");
    case Say::kHelpImportNote:
      return Both(
          "A container that already holds other pairs is left as it is: move its folder aside first, then import again. A private key of the platform (a PRIVATEKEYBLOB, a PVK file, or PEM or DER PKCS #8 or PKCS #1) is kept as a decrypt-only key: it opens what was wrapped for it and never wraps new data.",
          "已存放其他金鑰對的容器會維持原狀：請先把它的資料夾移開，再匯入一次。原平台的私密金鑰（PRIVATEKEYBLOB、PVK 檔案，或 PEM、DER 格式的 PKCS #8、PKCS #1）會作為只供解密的金鑰保存：它能開啟為它包裝的資料，絕不用來包裝新資料。");
    case Say::kBatchCannotOpen:
      return Both("{0}: cannot open it: {1}", "{0}：無法開啟：{1}");
    case Say::kBatchIsFolder:
      return Both("{0}: is a folder; give -r to go through it", "{0}：是資料夾；要走訪它請加上 -r");
    case Say::kBatchCannotWalk:
      return Both("{0}: cannot read the folder: {1}", "{0}：無法讀取資料夾：{1}");
    case Say::kBatchSkipped:
      return Both("{0}: skipped, {1} exists; give -f/--force to replace it",
                  "{0}：略過，{1} 已存在；要取代它請加上 -f/--force");
    case Say::kBatchWouldWrite:
      return Both("{0} -> {1}", "{0} 會寫成 {1}");
    case Say::kBatchWouldSkip:
      return Both("{0}: would be skipped, {1} exists", "{0}：會略過，{1} 已存在");
    case Say::kBatchSummary:
      return Both("summary: {0} done, {1} failed, {2} skipped", "總計：{0} 個完成，{1} 個失敗，{2} 個略過");
    // The end marker of the enumeration. It is listed so that the compiler does not count it as a
    // forgotten message, and it leads to the empty pair below.
    case Say::kCount:
      break;  // not a message
  }
  // Two empty views, reached for kCount or for a value outside the enumeration. Format then
  // returns an empty text, and Filled makes an empty string of it.
  return {};
}

// The procedures' messages on the command line. "{0}" names the source,
// "{1}" the destination, "{2}" is the message's value (the provider's error
// number, or the new container's name). An empty Chinese form is the
// system's own text, exactly, after the name of the file the English form
// names. Texts that the procedures share (one Chinese text for two steps)
// share their English form too.
struct ProcedureForms {
  // Never merely a translation aid: when the Chinese form is empty, ProcedureLineWithoutRefusal
  // searches this text for "{0}" and "{1}" to find out which file the Chinese line should name.
  // Removing a placeholder here therefore also changes what is shown in Chinese.
  std::string_view english;
  std::string_view chinese;
};

// Leaves out the comparison that Both makes, because an absent Chinese form is allowed and would
// never match an English one that takes arguments. Where a Chinese form is given, its agreement
// with the English one is up to the person who writes it.
consteval ProcedureForms Procedure(std::string_view english, std::string_view chinese = {}) {
  const std::optional<unsigned> englishUses = Placeholders(english);
  const std::optional<unsigned> chineseUses = Placeholders(chinese);
  // Octal 07 is the bits of {0}, {1} and {2}. "{2}" alone gives 4 and passes; "{3}" gives 8, which
  // exceeds 7, so the table does not build. ProcedureLineWithoutRefusal passes exactly these three
  // arguments, and any higher number would silently come out empty.
  if (!englishUses || !chineseUses || *englishUses > 07 || *chineseUses > 07) {
    throw "a procedure's form takes more than the source, the destination and the value";
  }
  return {english, chinese};
}

// A switch with no default, so that a message without its forms does not
// build.
constexpr ProcedureForms ProcedureEntry(messages::Id id) {
  using messages::Id;
  // An entry with one argument has English wording only and takes its Chinese from the system's
  // message; one with two arguments is worded here in both languages.
  switch (id) {
    // Key container setup: the system says these in English.
    case Id::kSetupContainerFailed:
      // ProcedureLine answers this id before it consults the table, so the empty form is not what
      // the user sees. The case still has to be present for the switch to be complete.
      return Procedure("");  // told by KeyStoreRefusal
    case Id::kSetupContainerCreated:
      return Procedure("created key container '{2}'", "已建立金鑰容器「{2}」");
    case Id::kSetupSignatureCreating:
      return Procedure("creating the signature key pair", "正在建立簽章金鑰對");
    case Id::kSetupExchangeCreating:
      return Procedure("creating the key-exchange key pair", "正在建立交換金鑰對");
    case Id::kSetupSignatureLookup:
      return Procedure("error {2} while looking up the signature key pair", "查詢簽章金鑰對時發生錯誤 {2}");
    case Id::kSetupSignatureGenerate:
      return Procedure("error {2} while generating the signature key pair", "產生簽章金鑰對時發生錯誤 {2}");
    case Id::kSetupExchangeLookup:
      return Procedure("error {2} while looking up the key-exchange key pair", "查詢交換金鑰對時發生錯誤 {2}");
    case Id::kSetupExchangeGenerate:
      return Procedure("error {2} while generating the key-exchange key pair", "產生交換金鑰對時發生錯誤 {2}");
    // Encryption
    case Id::kEncryptNoHandle:
      return Procedure("cannot acquire a provider context");
    case Id::kEncryptGenKey:
      return Procedure("error {2} while generating the random session key");
    case Id::kEncryptGetUserKey:
      return Procedure("error {2} while fetching your key-exchange key");
    case Id::kEncryptExportLength:
      return Procedure("error {2} while asking for the length of the key blob");
    case Id::kEncryptBlobMemory:
      return Procedure("out of memory for the key blob");
    case Id::kEncryptExport:
      return Procedure("error {2} while exporting the session key");
    case Id::kEncryptWriteLength:
    case Id::kEncryptWriteBlob:
      // Both steps of writing the header end in one line. The "{1}" also makes the destination the
      // file that is named before the system's Chinese text.
      return Procedure("{1}: cannot write the key header");
    case Id::kEncryptCreateHash:
      return Procedure("error {2} while creating the hash object");
    case Id::kEncryptHashData:
      return Procedure("error {2} while hashing the password");
    case Id::kEncryptDeriveKey:
      return Procedure("error {2} while deriving the key from the password's hash");
    case Id::kEncryptChunkMemory:
      return Procedure("out of memory");
    case Id::kEncryptRead:
      // Names the source, so the Chinese line is led by the source as well. The wording leaves
      // open whether the input was empty or the read failed, since the one id covers both.
      return Procedure("{0}: nothing could be read (it is empty, or the read failed)");
    case Id::kEncryptCipher:
      return Procedure("error {2} while encrypting the data");
    case Id::kEncryptWrite:
      return Procedure("{1}: cannot write the data");
    case Id::kEncryptOutputTooSmall:
      return Procedure("the encrypted text is larger than the output buffer");
    case Id::kEncryptDone:
      // Names both files in English. In Chinese neither is put in front, because KindOf calls this
      // message a completion and the system's text is returned as it stands.
      return Procedure("encrypted {0} into {1}");
    // Decryption
    case Id::kDecryptNoHandle:
      return Procedure("cannot acquire a provider context");
    case Id::kDecryptReadLength:
    case Id::kDecryptReadBlob:
      return Procedure("{0}: cannot read the key header");
    case Id::kDecryptBlobMemory:
      return Procedure("{0}: out of memory for the key blob whose length the key header gives");
    case Id::kDecryptBlobTooLong:
      // Unlike its neighbours this one has a Chinese form, so messages::Render is not asked for it
      // and the file name comes from the form's own "{0}".
      return Procedure(
          "{0}: the key header gives a key blob of more than 1 MiB, longer than any key's: the data is damaged, "
          "or is not key-header data",
          "{0}：檔頭金鑰所給的金鑰區塊長度超過 1 MiB，比任何金鑰都長：資料已損壞，或不是帶檔頭金鑰的資料");
    case Id::kDecryptImport:
      return Procedure(
          "{0}: cannot unwrap the session key of the key header (the data was encrypted for another key "
          "container, or is not key-header data)");
    case Id::kDecryptCreateHash:
      return Procedure("cannot create the hash object");
    case Id::kDecryptHashData:
      return Procedure("cannot hash the password");
    case Id::kDecryptDeriveKey:
      return Procedure("cannot derive the key from the password's hash");
    case Id::kDecryptChunkMemory:
      return Procedure("out of memory");
    case Id::kDecryptRead:
      return Procedure("{0}: no ciphertext could be read (it is empty, or the read failed)");
    case Id::kDecryptCipher:
      return Procedure("decryption failed");
    case Id::kDecryptWrite:
      return Procedure("{1}: cannot write the data");
    case Id::kDecryptOutputTooSmall:
      return Procedure("the decrypted text is larger than the output buffer");
    case Id::kDecryptDone:
      return Procedure("decrypted {0} into {1}");
    case Id::kCount:
      break;  // not a message
  }
  return {};
}

// The system's reasons for the failures a user meets, in both languages;
// English keeps the C library's own words for every other.
struct ReasonForms {
  // An errno value, compared for equality in SystemReason.
  int error;
  Forms forms;
};

// Searched from the front, and the first match wins, so a second entry for the same number would
// never be shown. That matters for names that share a value: on Linux EWOULDBLOCK is EAGAIN and is
// already covered by its entry. For the errors listed here the English words come from the table
// too, and so do not vary with the C library's locale.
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

// Anything other than kEnglish gets the Chinese form. A third language added to the enumeration
// would compile here and appear in Chinese.
std::string_view In(const Forms& forms, Language language) {
  return language == Language::kEnglish ? forms.english : forms.chinese;
}

// "cannot open or create your key container in FOLDER", and what is wrong
// with the folder when that can be told.
std::string KeyStoreRefusal(Language language) {
  // The folder is worked out again here, because the setup message itself does not say where the
  // container was to be.
  const std::optional<std::string> dataHome = cryptoapi::ResolveDataHome();
  // With no data home there is no real path to show, so the line names the variable literally to
  // tell the user where the folder would have come from. No reason is looked up in this case.
  if (!dataHome) return Text(Say::kKeyStoreFolder, language, {"$XDG_DATA_HOME/cipherdesk/keys"});
  // The same suffix as in the line above, now after the real folder. With a data home of
  // /home/u/.local/share the line names /home/u/.local/share/cipherdesk/keys.
  std::string line = Text(Say::kKeyStoreFolder, language, {*dataHome + "/cipherdesk/keys"});
  // The data home's own check says which folder it refused and why.
  if (const std::optional<kernel::FolderRefusal>& refusal = kernel::LastDataHomeRefusal()) {
    // The refused folder can be another one than the container's, for instance one above it, which
    // is why the reason brings its own path: "cannot open or create your key container in
    // /d/cipherdesk/keys: /d is writable by others (mode 0777)".
    return Text(Say::kWithReason, language, {line, FolderRefusalText(*refusal, language)});
  }
  return line;
}

// A message's value as its text shows it: the error number as "%x" writes
// it, or the container's name.
std::string ValueText(const messages::Message& message) {
  // The system's own format string tells which value the message has: "%s" means it prints a name,
  // and any other message is treated as one with an error number. The name is held in code page
  // 950 and must be converted, as everything built here is UTF-8.
  if (messages::Text(message.id).find("%s") != ByteString::npos) return cp950::ToUtf8(message.name);
  // Ample for the hexadecimal digits of a 32-bit unsigned, which are at most eight, and the
  // terminating zero.
  char number[16];
  // The cast makes the value suit "%x", whatever integer type the error has. A provider error such
  // as NTE_PERM has its top bit set and comes out as 80090010, not as a negative number. A message
  // that has no value at all also passes here and yields a number, which its form then does not
  // use.
  std::snprintf(number, sizeof number, "%x", static_cast<unsigned>(message.error));
  return number;
}

// Takes off one line feed at most, and only at the very end; line breaks inside the text stay.
// Rendered system messages can end in one, which would otherwise split the line when a reason or
// another form is joined to it. An empty text is returned unchanged, and the test for it has to
// precede back().
std::string WithoutLineFeed(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

// Gives the form as it is in the table, with placeholders unfilled, so it suits messages that take
// no arguments or callers that fill the form themselves. The view points at a string literal and
// may be kept; nothing is allocated, which is what allows noexcept.
std::string_view Format(Say what, Language language) noexcept { return In(OwnForms(what), language); }

// The arguments are views, and callers often pass temporaries such as std::to_string(n) in the
// braced list. Those live until the end of the full expression that contains the call, which is
// long enough, because the returned string holds its own copy of everything. A list of such views
// must not be stored and used later.
std::string Text(Say what, Language language, std::initializer_list<std::string_view> args) {
  return Filled(Format(what, language), args);
}

// For a message that was stored with its arguments and gets its language only now. Since the
// arguments are in a container and not an initializer_list, Filled cannot take them and its loop
// is repeated here. The two must keep the same rules: a number without an argument adds nothing,
// and inserted text is not scanned again.
std::string Text(const Words& words, Language language) {
  const std::string_view format = Format(words.what, language);
  std::string text;
  text.reserve(format.size());
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '{' && i + 2 < format.size() && format[i + 2] == '}') {
      // A character below '0' would turn into a very large number in this cast, so the size test
      // on the next line also rejects that case without a separate check.
      const auto n = static_cast<std::size_t>(format[i + 1] - '0');
      if (n < words.args.size()) text += words.args[n];
      i += 2;
    } else {
      text += format[i];
    }
  }
  return text;
}

// Prefers the table in both languages and only then falls back, to the C library in English and to
// the bare number otherwise. An errno without an entry, say 26, thus still gives a Chinese user
// something to look up, and the line does not change language midway.
std::string SystemReason(int error, Language language) {
  for (const ReasonForms& reason : kReasons) {
    if (reason.error == error) return std::string(In(reason.forms, language));
  }
  // The C library may reuse its buffer on the next call, so it matters that the text is copied
  // into the returned string at once.
  if (language == Language::kEnglish) return std::strerror(error);
  return Text(Say::kOtherSystemError, language, {std::to_string(error)});
}

// Says what is wrong with one folder or file, starting with its path, so that the result can stand
// alone or after the colon of kWithReason.
std::string FolderRefusalText(const kernel::FolderRefusal& refusal, Language language) {
  using Reason = kernel::FolderRefusal::Reason;
  // Four octal digits and the terminating zero need five characters; the mask below is what
  // guarantees that there are no more digits.
  char mode[8];
  // Keeps the permission bits together with set-user-id, set-group-id and sticky, and drops the
  // file type. A st_mode of 040775 is printed as 0775, 01777 as 1777, and the padding keeps 0 from
  // shrinking to a single digit, so the mode always looks like the 0700 and 0600 it is compared
  // with in the text.
  std::snprintf(mode, sizeof mode, "%04o", refusal.mode & 07777U);
  switch (refusal.reason) {
    case Reason::kNotAFolder:
      return Text(Say::kFolderNotAFolder, language, {refusal.path});
    case Reason::kOwnedByAnotherUser:
      // The owner is given as a number, not a name, so no lookup in the user database can fail
      // while an error is being reported.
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
  // Reached only for a value that is none of the reasons above. The path alone still tells the
  // user where to look.
  return refusal.path;
}

// Describes why a key cannot be used, as a phrase to be placed inside another message. The lower
// limit comes with the refusal, since it can differ from case to case, while the upper one is the
// constant of RsaKeyPair.
std::string UnusableKeyText(const cryptoapi::UnusableKey& key, Language language) {
  const std::string minimum = std::to_string(key.minBits);
  const std::string maximum = std::to_string(cryptoapi::RsaKeyPair::kMaxBits);
  const std::string bits = std::to_string(key.bits);
  // The algorithm is settled first, because the size limits are about RSA: a key of another kind
  // with 256 bits would otherwise be called an RSA key that is too weak.
  if (key.algorithm != "RSA") return Text(Say::kKeyNotRsa, language, {key.algorithm, minimum, maximum});
  // A key of exactly minBits is not too weak. With a minimum of 1024, a key of 1023 bits is
  // reported here and one of 1024 is not.
  if (key.bits < key.minBits) return Text(Say::kKeyTooWeak, language, {bits, minimum});
  // Reached by elimination and without comparing against the maximum, so the function expects a
  // key that has already been refused. For an RSA key within the limits it would still answer that
  // the key is too large.
  return Text(Say::kKeyTooLarge, language, {bits, maximum});
}

// Puts the phrase from UnusableKeyText behind the file's name, for example "the key pair file 'F'
// holds an RSA key of 512 bits, too weak: at least 1024 bits are required". Both parts are fetched
// in the same language.
std::string KeyRefusalText(const cryptoapi::KeyRefusal& refusal, Language language) {
  return Text(Say::kKeyRefused, language, {refusal.file, UnusableKeyText(refusal.key, language)});
}

namespace {

// How costly a refused key derivation is, e.g. "2147483647 iterations".
// Refused for parameters no derivation can run with, rather than their cost.
bool Malformed(const cryptoapi::BackupProblem& problem) {
  // Has to be asked before DerivationCostText, which knows scrypt and treats every other kind as
  // an iteration count. Without this check, malformed parameters would be reported as a cost.
  return problem.derivation.kind == cryptoapi::KeyDerivationCost::Kind::kMalformed;
}

// Gives the cost as a phrase for the "too costly" messages. scrypt needs three numbers because its
// work and memory depend on all of them, as in "scrypt N=1048576, r=8, p=1"; any other kind is
// described by its iterations.
std::string DerivationCostText(const cryptoapi::KeyDerivationCost& cost, Language language) {
  if (cost.kind == cryptoapi::KeyDerivationCost::Kind::kScrypt) {
    return Text(Say::kScryptCost, language, {std::to_string(cost.n), std::to_string(cost.r), std::to_string(cost.p)});
  }
  return Text(Say::kIterationCount, language, {std::to_string(cost.iterations)});
}

}  // namespace

// Chooses the sentence for a failed backup, restore or key import, and fills it from whichever
// fields of the problem that case uses. The fields are shared between the cases and change their
// meaning with them, so a new case has to be matched against the code that sets them, not against
// their names.
std::string BackupProblemText(const cryptoapi::BackupProblem& problem, Language language) {
  using What = cryptoapi::BackupProblem::What;
  // Anything that is not the signature pair is spoken of as the exchange pair. For problems that
  // concern no pair the two words below are still fetched, but no message takes them.
  const bool signature = problem.kind == cryptoapi::PairKind::Signature;
  const std::string kind = Text(signature ? Say::kSignaturePairName : Say::kExchangePairName, language);
  // The order of the keys within a backup: the signature pair is the first and the exchange pair
  // the second. A message that says "the second key (the exchange pair)" depends on the two
  // lookups using the same flag.
  const std::string ordinal = Text(signature ? Say::kFirstKey : Say::kSecondKey, language);
  switch (problem.what) {
    case What::kNoContainer:
      return Text(Say::kNoContainerAt, language, {problem.path});
    case What::kPairMissing:
      // Here path is the container's folder and file is the pair file missing from it, so the user
      // sees both.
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
      // Two kinds of error can be present, and the system's is preferred because it can be put
      // into words, such as "Permission denied". Zero means that none was kept, and then the
      // store's own number is all there is to show.
      if (problem.systemError != 0) {
        return Text(Say::kContainerUnreadableBecause, language,
                    {problem.path, SystemReason(problem.systemError, language)});
      }
      char number[16];
      // Hexadecimal without a prefix, the same notation that ValueText uses, so one error looks
      // the same in both places.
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
      // In this case count is how many encrypted keys the file holds, which is set against the two
      // that a backup should have.
      return Text(Say::kWrongBlockCount, language, {problem.path, std::to_string(problem.count)});
    case What::kCannotDecryptPair:
      // The argument order follows the form, ordinal, pair and then file: "cannot decrypt the
      // first key (the signature pair) of 'b.pem': wrong passphrase, or the file is damaged".
      return Text(Say::kCannotDecryptPair, language, {ordinal, kind, problem.path});
    case What::kBackupPairUnusable:
      return Text(Say::kBackupPairUnusable, language,
                  {ordinal, kind, problem.path, UnusableKeyText(problem.refusal.key, language)});
    case What::kBackupPairTooCostly:
      // One problem code covers both refusals. Malformed parameters have no cost worth printing,
      // so they get a sentence without one; the check must stay ahead of the general return.
      if (Malformed(problem)) return Text(Say::kBackupPairMalformed, language, {ordinal, kind, problem.path});
      return Text(Say::kBackupPairTooCostly, language,
                  {ordinal, kind, problem.path, DerivationCostText(problem.derivation, language)});
    case What::kCannotDecryptKey:
      // From here on, in the cases about decrypt-only keys, count is the number of the key
      // concerned and no longer a total. Such keys belong to neither pair, so they are told apart
      // by number and not by the ordinal and pair name.
      return Text(Say::kCannotDecryptKey, language, {std::to_string(problem.count), problem.path});
    case What::kBackupKeyUnusable:
      return Text(Say::kBackupKeyUnusable, language,
                  {std::to_string(problem.count), problem.path, UnusableKeyText(problem.refusal.key, language)});
    case What::kBackupKeyTooCostly:
      // The same division as for the pairs above, with the key's number in place of the pair.
      if (Malformed(problem))
        return Text(Say::kBackupKeyMalformed, language, {std::to_string(problem.count), problem.path});
      return Text(Say::kBackupKeyTooCostly, language,
                  {std::to_string(problem.count), problem.path, DerivationCostText(problem.derivation, language)});
    case What::kUnrecognisedKeyFile:
      return Text(Say::kUnrecognisedKeyFile, language, {problem.path});
    case What::kPublicKeyOnly:
      return Text(Say::kPublicKeyOnly, language, {problem.path});
    case What::kKeyFileDamaged:
      // For foreign key files, file holds the name of the format that was recognised, not a file
      // name: the form puts it before the words "key file", and the path is what stands in quotes.
      return Text(Say::kKeyFileDamaged, language, {problem.path, problem.file});
    case What::kKeyFilePassphrase:
      // The arguments are the other way round than in the case above, because this form names the
      // format first and the path second. Exchanging them would still compile and fill both
      // places, only with the wrong words.
      return Text(Say::kKeyFilePassphrase, language, {problem.file, problem.path});
    case What::kKeyFileUnusable:
      return Text(Say::kKeyFileUnusable, language, {problem.path, UnusableKeyText(problem.refusal.key, language)});
    case What::kKeyFileTooCostly:
      if (Malformed(problem)) return Text(Say::kKeyFileMalformed, language, {problem.path});
      return Text(Say::kKeyFileTooCostly, language, {problem.path, DerivationCostText(problem.derivation, language)});
    case What::kNoPassphrase:
      // An empty result tells the caller that there is nothing more to print; a general sentence
      // here would report the same failure twice.
      return {};  // its source has said why
    case What::kOutOfMemory:
      return Text(Say::kNotEnoughMemoryToRead, language, {problem.path});
    case What::kCannotStoreKey: {
      char number[16];
      std::snprintf(number, sizeof number, "%x", static_cast<unsigned>(problem.storeError));
      // Kept as a line of its own so that it can be returned alone or with a reason after it.
      // Unlike the unreadable store above, this case shows the store's number even when the
      // system's reason is known.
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
  // For a value that matches none of the cases: the path alone, so the user at least learns which
  // file or folder was concerned.
  return problem.path;
}

// Builds the sentence for a command line that could not be accepted and adds where to find help.
// The parts come from the numbered subjects of the error, whose meaning depends on its kind, and
// from a list of allowed choices. Apart from an unknown command, the cases only set the line, and
// the hint is added once at the end.
std::string UsageErrorText(const UsageError& error, Language language) {
  using Kind = UsageError::Kind;
  // Reads a subject without requiring it to exist: a missing one gives an empty view and so a gap
  // in the sentence, not an access past the end. The views point into the error, which outlives
  // this call.
  const auto subject = [&error](std::size_t n) -> std::string_view {
    return n < error.subjects.size() ? std::string_view(error.subjects[n]) : std::string_view();
  };
  // A third subject is the suggested spelling. It applies to options and actions, where the first
  // two are the word typed and the command it belongs to. An unknown command has no such parent,
  // so its suggestion is already the second subject and is tested for separately.
  const bool suggested = error.subjects.size() > 2;
  std::string choices;
  for (const std::string& choice : error.choices) {
    // The separator goes in front of an item once something has been written, so none stands at
    // the start or the end. This works because a quoted name is never empty, even for an empty
    // choice. The choices show and export become "'show', 'export'" in English.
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
      // The typed word comes first in the arguments although the sentence shows the command before
      // it. With the subjects shwo, key and show the line reads "'key shwo' is not a command; did
      // you mean 'key show'?". Without a suggestion the third argument is the whole list of
      // choices.
      line = suggested ? Text(Say::kUnknownActionSuggestion, language, {subject(0), subject(1), subject(2)})
                       : Text(Say::kUnknownAction, language, {subject(0), subject(1), choices});
      break;
    case Kind::kMissingAction:
      // The subject is the command that was given without an action, and the choices say what may
      // follow it. With no choices the sentence would end in nothing, so whoever reports this kind
      // has to supply them.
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
      // The form already names --wrap, so its {0} is the value that was refused, which is the
      // second subject. The first is not used here.
      line = Text(Say::kInvalidWrap, language, {subject(1)});
      break;
    case Kind::kUnreadable:
      line = Text(Say::kUnreadableCommandLine, language);
      break;
  }
  // Points to the most specific help there is: with the command "key export" the hint is
  // 'cipherdesk-cli key export --help', and when no command was recognised it is the program's own
  // --help.
  const std::string program = error.command.empty() ? "cipherdesk-cli" : "cipherdesk-cli " + error.command;
  // The line goes in as an argument and is not scanned again, so braces typed by the user and
  // quoted in it stay as they were typed.
  return Text(Say::kSeeCommandHelp, language, {line, program});
}

// Sorts the procedures' messages by what they mean for the run. ProcedureLineWithoutRefusal uses
// the answer too, to keep file names away from the completion lines.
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
      // An id that is not listed counts as a failure, including any that is added later. A new
      // message that only informs must therefore be entered above, or it will be treated as an
      // error; the compiler does not point this out, as the switch has a default.
      return MessageKind::kFailure;
  }
}

namespace {

// A line about the key container with what the store refused and why, when
// its error was a refusal and the store said which folder or file it was.
std::string WithStoreRefusal(std::string line, const messages::Message& message, Language language) {
  // What the last check of the data home left behind. It is kept outside the message and says
  // nothing about which operation it came from, hence the test of the message's own error below.
  const std::optional<kernel::FolderRefusal>& refusal = kernel::LastDataHomeRefusal();
  // Both conditions are needed. Without the error test, a refusal kept from something else could
  // be attached to an unrelated failure; without a kept refusal there would be no folder to name,
  // and dereferencing the optional would be undefined.
  if (message.error != NTE_PERM || !refusal) return line;
  return Text(Say::kWithReason, language, {line, FolderRefusalText(*refusal, language)});
}

// Finds the wording in three steps: the English form, then the Chinese form if the table has one,
// and last the system's rendered text with the file it concerns in front. The reasons for a
// refusal or a failed write are left to the two functions that ProcedureLine applies afterwards.
std::string ProcedureLineWithoutRefusal(const messages::Message& message, Language language,
                                        const MessageRoles& roles) {
  const ProcedureForms forms = ProcedureEntry(message.id);
  // Kept in a named string because the argument lists below hold views of it.
  const std::string value = ValueText(message);
  if (language == Language::kEnglish) return Filled(forms.english, {roles.source, roles.destination, value});
  // An empty form is the sign for using the system's text. It has to be tested before filling, as
  // filling an empty form would simply give an empty line.
  if (!forms.chinese.empty()) return Filled(forms.chinese, {roles.source, roles.destination, value});
  // The system's text exactly; a failure after the file it concerns (the
  // completion says itself what was done).
  std::string line = WithoutLineFeed(cp950::ToUtf8(messages::Render(message)));
  // Comes before the search for file names on purpose: the English completion forms contain both
  // "{0}" and "{1}", so without this return the Chinese line would get the destination and a colon
  // in front of it.
  if (KindOf(message.id) == MessageKind::kCompletion) return line;
  // The Chinese text has no placeholders to go by, so the English form serves as the record of
  // which file the message is about. "{1}: cannot write the data" leads to the destination, "{0}:
  // cannot read the key header" to the source.
  const bool namesDestination = forms.english.find("{1}") != std::string_view::npos;
  const bool namesSource = forms.english.find("{0}") != std::string_view::npos;
  // The destination wins if a form names both. If it names neither, this picks the source, but the
  // next condition then keeps it from being used.
  const std::string& file = namesDestination ? roles.destination : roles.source;
  // An empty name is left out, since the line would otherwise begin with a bare colon. Messages
  // that concern no file, such as a failure to generate the session key, also pass by here and are
  // returned as they are.
  if ((namesDestination || namesSource) && !file.empty()) return Text(Say::kWithReason, language, {file, line});
  return line;
}

// A line saying the output could not be written, with the system's reason
// (a full disk, a quota, an I/O error) when the file stream kept one.
std::string WithOutputFailure(std::string line, const messages::Message& message, Language language) {
  using messages::Id;
  // The four messages about writing output. A new message of that kind must be added here to get a
  // reason, and since the forms do not mark it, nothing else will show that it is absent.
  const bool writing = message.id == Id::kEncryptWriteLength || message.id == Id::kEncryptWriteBlob ||
                       message.id == Id::kEncryptWrite || message.id == Id::kDecryptWrite;
  // An errno value, with zero for none kept. Like the folder refusal it is not part of the
  // message, so it is used only when the message itself is about writing; a read error must not be
  // explained by a write that failed at some other point.
  const int failure = toolkit::LastOutputFailure();
  if (!writing || failure == 0) return line;
  // With a full disk the English line becomes "out.bin: cannot write the data: No space left on
  // device".
  return Text(Say::kWithReason, language, {line, SystemReason(failure, language)});
}

}  // namespace

// The way in for a procedure's message: first its own wording, then whatever is known about the
// cause. roles supplies the names of the source and the destination, which the message does not
// carry.
std::string ProcedureLine(const messages::Message& message, Language language, const MessageRoles& roles) {
  // Must come first. The table has an empty form for this id, so going on would produce an empty
  // line in English, and KeyStoreRefusal already adds the refused folder itself.
  if (message.id == messages::Id::kSetupContainerFailed) return KeyStoreRefusal(language);
  std::string line = ProcedureLineWithoutRefusal(message, language, roles);
  // Each of the two adds its reason only if its own conditions hold and otherwise passes the line
  // through unchanged. Should both hold, the order decides how it reads: the refusal stands nearer
  // the message and the write failure comes last.
  return WithOutputFailure(WithStoreRefusal(std::move(line), message, language), message, language);
}

}  // namespace cipherdesk::cli
