/*
 * Holds the texts that are not tied to one command and looks them up by id, in the same way as
 * KeyForms. The result is a pair of views into string literals with placeholders unfilled, and
 * each pair has been checked by EnglishAndChinese at compile time. Several entries are building
 * blocks: names of input and output sources, wrappers such as kWarning and kWithReason, and the
 * two pieces of the progress line. Their spacing and punctuation are therefore part of how they
 * fit together.
 */
#pragma once
// The words every command uses: passwords, the terminal, folders and their
// checks, the system's failures, the progress line.

#include <optional>

#include "cli/support/catalog.h"
#include "forms.h"

namespace cipherdesk::cli::catalog {

// nullopt for a message of another group (catalog.cpp checks that each
// message has its forms in exactly one).
constexpr std::optional<Forms> SharedForms(CatalogId what) {
  switch (what) {
    case CatalogId::kPasswordPrompt:
      return EnglishAndChinese("Password: ", "密碼：");
    case CatalogId::kConfirmPrompt:
      return EnglishAndChinese("Confirm password: ", "確認密碼：");
    case CatalogId::kPasswordsDiffer:
      return EnglishAndChinese("the passwords differ; nothing was written", "兩次輸入的密碼不同，未寫入任何資料");
    case CatalogId::kNoTerminalForPassword:
      return EnglishAndChinese(
          "-p/--password asks on the terminal, and there is none ({0}); use --password-file or "
          "--password-stdin",
          "-p/--password 需要終端機來詢問密碼，但目前沒有終端機（{0}）；請改用 --password-file 或 --password-stdin");
    // {0} names where the password came from. With kStandardInput it reads "the password from
    // standard input is empty" and "標準輸入的密碼是空的", which is why the Chinese form has no space after
    // it.
    case CatalogId::kEmptyPassword:
      return EnglishAndChinese("the password from {0} is empty; an empty password is refused",
                               "{0}的密碼是空的；不接受空密碼");
    // Syncing a file does not by itself make its entry in the folder durable on POSIX systems; the
    // folder needs a sync of its own. The data can thus be complete while the name is lost in a
    // crash, so this is a warning and not an error.
    case CatalogId::kFolderNotSynced:
      return EnglishAndChinese(
          "warning: {0} is written whole, but its folder could not be synced ({1}): after a crash the new file "
          "may be missing",
          "警告：{0} 已完整寫入，但無法同步其所在的資料夾（{1}）：當機後新檔案可能不見");
    // The entry of a new folder lives in its parent, so {1} is the reason that syncing the parent
    // failed, while {0} is the new folder.
    case CatalogId::kNewFolderNotSynced:
      return EnglishAndChinese(
          "warning: the folder {0} is made, but the folder that holds it could not be synced ({1}): after a crash "
          "it may be missing",
          "警告：已建立資料夾 {0}，但無法同步存放它的資料夾（{1}）：當機後它可能不見");
    // Adds the prefix to a finished message. kFolderNotSynced and kNewFolderNotSynced already
    // carry it and must not be passed through here.
    case CatalogId::kWarning:
      return EnglishAndChinese("warning: {0}", "警告：{0}");
    case CatalogId::kNoLoginName:
      return EnglishAndChinese(
          "the user database has no entry for your user id {0}, or cannot be read: your key container is "
          "named after your login name, so nothing was done",
          "使用者資料庫中沒有您的使用者編號 {0} 的項目，或無法讀取：您的金鑰容器以登入名稱命名，因此未做任何事");
    // Both providers are named because loading one explicitly in OpenSSL 3 stops the default one
    // from being loaded automatically, and RC4 is found in the legacy one.
    case CatalogId::kNoCryptography:
      return EnglishAndChinese(
          "OpenSSL's providers (legacy, for RC4 and MD5, and default) cannot be loaded, so no key or cipher "
          "can be used and nothing was done; memory may be short, or OpenSSL's installation incomplete",
          "無法載入 OpenSSL 的提供者（legacy，供 RC4 與 MD5 使用，以及 default），因此無法使用任何金鑰或加密，未做任何事；"
          "可能是記憶體不足，或 OpenSSL 的安裝不完整");
    case CatalogId::kCannotWriteOutput:
      return EnglishAndChinese("cannot write {0}: {1}", "無法寫入{0}：{1}");
    case CatalogId::kOutOfMemory:
      return EnglishAndChinese("Out of memory", "記憶體不足");
    case CatalogId::kInternalError:
      return EnglishAndChinese("the command stopped on an unexpected internal error ({0})",
                               "指令因未預期的內部錯誤而停止（{0}）");
    case CatalogId::kUnknownError:
      return EnglishAndChinese("the command stopped on an unexpected internal error of unknown kind",
                               "指令因不明的內部錯誤而停止");
    // This and the next two are lower-case phrases that fill the {0} of messages such as
    // kCannotReadPassword or kCannotWriteOutput. A capital or a full stop would show up in
    // mid-sentence.
    case CatalogId::kStandardInput:
      return EnglishAndChinese("standard input", "標準輸入");
    case CatalogId::kStandardOutput:
      return EnglishAndChinese("standard output", "標準輸出");
    case CatalogId::kTheTerminal:
      return EnglishAndChinese("the terminal", "終端機");
    case CatalogId::kFolderNotAFolder:
      return EnglishAndChinese("{0} is not a folder", "{0} 不是資料夾");
    case CatalogId::kFolderOwnedByAnotherUser:
      return EnglishAndChinese("{0} is owned by another user (uid {1})", "{0} 屬於其他使用者（使用者編號 {1}）");
    // The mode must arrive as ready octal text. A placeholder with a format, such as "{1:o}", is
    // refused by Placeholders, and a plain number would print 0755 as 493.
    case CatalogId::kFolderWritableByOthers:
      return EnglishAndChinese("{0} is writable by others (mode {1})", "{0} 可被其他人寫入（權限 {1}）");
    case CatalogId::kFolderIsSymbolicLink:
      return EnglishAndChinese("{0} is a symbolic link", "{0} 是符號連結");
    // A folder needs the owner's execute bit to be entered, hence 0700 here against 0600 for a
    // file in kFileOpenToOthers.
    case CatalogId::kFolderOpenToOthers:
      return EnglishAndChinese("{0} is open to others (mode {1}; it must be 0700)",
                               "{0} 開放給其他人（權限 {1}；必須是 0700）");
    case CatalogId::kFileOpenToOthers:
      return EnglishAndChinese("{0} is open to others (mode {1}; it must be 0600)",
                               "{0} 開放給其他人（權限 {1}；必須是 0600）");
    case CatalogId::kCannotReadPassword:
      return EnglishAndChinese("cannot read the password from {0}: {1}", "無法從{0}讀取密碼：{1}");
    case CatalogId::kPasswordTooLong:
      return EnglishAndChinese("the password in {0} is longer than 64 KiB", "{0}中的密碼超過 64 KiB");
    case CatalogId::kPasswordHoldsZeroByte:
      return EnglishAndChinese("the password in {0} holds a zero byte, which a password cannot contain",
                               "{0}中的密碼含有零位元組，密碼不能含有零位元組");
    case CatalogId::kCannotOpenPasswordFile:
      return EnglishAndChinese("cannot open the password file '{0}': {1}", "無法開啟密碼檔「{0}」：{1}");
    case CatalogId::kNoTerminal:
      return EnglishAndChinese("no terminal to ask on: {0}", "沒有可以詢問的終端機：{0}");
    case CatalogId::kCannotTurnOffEcho:
      return EnglishAndChinese("cannot turn off the terminal's echo", "無法關閉終端機的回顯");
    case CatalogId::kProgress:
      return EnglishAndChinese("{0}%  {1} MiB of {2} MiB", "{0}%  {1} MiB／{2} MiB");
    // Starts with two spaces because it continues the line of kProgress: "50%  512 MiB of 1024
    // MiB" plus "  64 MiB/s  8 s left", where 512 / 64 gives the 8. The form adds no unit to {1},
    // so the time must bring its own.
    case CatalogId::kProgressRate:
      return EnglishAndChinese("  {0} MiB/s  {1} left", "  {0} MiB/s  剩餘 {1}");
    // Joins a message to its cause, for instance kCannotOpenFile and a system error. Keeping the
    // colon in the catalog lets Chinese use its full-width one.
    case CatalogId::kWithReason:
      return EnglishAndChinese("{0}: {1}", "{0}：{1}");
    case CatalogId::kCannotOpenFile:
      return EnglishAndChinese("Cannot open file {0}", "無法開啟檔案「{0}」");
    case CatalogId::kCannotCreateFile:
      return EnglishAndChinese("Cannot create file {0}", "無法建立檔案「{0}」");
    case CatalogId::kOtherSystemError:
      return EnglishAndChinese("system error {0}", "系統錯誤 {0}");
    case CatalogId::kHelpPasswordTwice:
      return EnglishAndChinese("Ask for the password on the terminal, twice", "在終端機上詢問密碼，問兩次");
    case CatalogId::kHelpPasswordOnce:
      return EnglishAndChinese("Ask for the password on the terminal", "在終端機上詢問密碼");
    case CatalogId::kHelpPasswordFile:
      return EnglishAndChinese("Use the first line of FILE as the password", "以 FILE 的第一行作為密碼");
    case CatalogId::kHelpPasswordStdin:
      return EnglishAndChinese("Read the password from the first line of standard input", "從標準輸入的第一行讀取密碼");
    case CatalogId::kHelpQuiet:
      return EnglishAndChinese("Print nothing on success; errors, and keys made, still show",
                               "成功時不印任何訊息；錯誤與新建立的金鑰仍會顯示");
    // An empty result must be tested before use, since reading the value of an empty optional with
    // * is undefined.
    default:
      return std::nullopt;
  }
}

}  // namespace cipherdesk::cli::catalog
