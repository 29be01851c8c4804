/*
 * Turns the id of a file-command message into its wording in English and Chinese, or into nullopt
 * when the id belongs elsewhere. The one function is a single switch: a matching case returns a
 * pair of literals through EnglishAndChinese, and the rest fall to the default. Nothing is
 * formatted here: {0}, {1} and {2} stay in the text for the caller to fill, so the number and
 * order of arguments are a contract between a case and the code that uses its id. No state is
 * kept, and being constexpr the lookup can also run while compiling.
 */
#pragma once
// The file commands' words: encrypt and decrypt, their runs over many files,
// inspect and recrypt, the check for sense, and their help.

#include <optional>

#include "cli/support/catalog.h"
#include "forms.h"

namespace cipherdesk::cli::catalog {

// nullopt for a message of another group (catalog.cpp checks that each
// message has its forms in exactly one).
constexpr std::optional<Forms> FileForms(CatalogId what) {
  // Each case returns at once, so no case falls through to the next and their order has no effect
  // on the result. The first argument is the English form and the second the Chinese one; both
  // must use the same placeholder numbers with the same meaning, since one argument list serves
  // either language. Long texts are split into adjacent literals that the compiler joins with
  // nothing between them, so an English piece has to carry its own space at the break, while a
  // Chinese piece needs none.
  switch (what) {
    // The word "warning:" is part of the text in both languages, here and in the other warnings
    // below, so a caller that added its own would print it twice. The reason behind this one: with
    // no salt, the password alone fixes the keystream, so byte 0 of two files under one password
    // meets the same keystream byte, and so does byte 1, and so on. Where the keystream is xored
    // in, combining the two ciphertexts cancels it and leaves the two plaintexts xored together.
    case CatalogId::kSharedKeystreamWarning:
      return EnglishAndChinese(
          "warning: a password gives every file the same keystream (the format has no salt), so two files "
          "encrypted under one password, taken together, give away each other's plaintext; without a "
          "password (your key container) there is no such weakness",
          "警告：密碼形式沒有鹽值，同一個密碼加密的所有檔案共用同一段金鑰流，任兩個這樣的檔案放在一起就會洩漏彼此的明文；"
          "不用密碼（以您的金鑰容器）加密則沒有這個弱點");
    // Three messages tell apart when the destination got in the way. This one is for a file that
    // is there already and that -f may replace. The next is for a file that turned up during the
    // writing, and the one after it for a file that was checked and then swapped for another. The
    // last two offer no -f, because the file in question is not the one the user decided about.
    case CatalogId::kDestinationExists:
      return EnglishAndChinese("{0}: the destination exists; give -f/--force to replace it",
                               "{0}：目的檔已存在；要取代它請加上 -f/--force");
    case CatalogId::kDestinationAppeared:
      return EnglishAndChinese(
          "{0}: a file appeared there while this run was writing; it was left as it is, and nothing was written",
          "{0}：寫入期間該處出現了別的檔案；它保持原樣，未寫入任何資料");
    case CatalogId::kDestinationChanged:
      return EnglishAndChinese(
          "{0}: another file took the place of the one checked while this run was writing; nothing was replaced",
          "{0}：寫入期間原先檢查的檔案已被別的檔案取代；未取代任何檔案");
    // This refusal names no way to override it, while the two after it offer -f/--force. Keep that
    // in step with the help below, which says encrypted output goes "never" to a terminal but lets
    // decrypt write binary plaintext there when forced.
    case CatalogId::kCiphertextToTerminal:
      return EnglishAndChinese("refusing to write ciphertext to a terminal; redirect standard output or name a file",
                               "拒絕把密文寫到終端機；請重新導向標準輸出或指定檔案");
    case CatalogId::kBinaryToTerminal:
      return EnglishAndChinese(
          "refusing to write binary plaintext to a terminal; redirect standard output or give -f/--force",
          "拒絕把二進位明文寫到終端機；請重新導向標準輸出或加上 -f/--force");
    // The limit comes in as {1}, already counted in MiB, so the text holds no number that would
    // have to follow a change of the limit. An argument of 16 reads "more than 16 MiB"; a byte
    // count passed here would print a wildly wrong size.
    case CatalogId::kTooLargeForTerminal:
      return EnglishAndChinese(
          "{0}: its plaintext would be more than {1} MiB, which is not for a terminal; redirect standard "
          "output or give -f/--force",
          "{0}：它的明文會超過 {1} MiB，不適合輸出到終端機；請重新導向標準輸出或加上 -f/--force");
    case CatalogId::kKeyHeaderWithPassword:
      return EnglishAndChinese("{0}: this data carries a key header; decrypt it without a password",
                               "{0}：這份資料帶有檔頭金鑰；請不要用密碼解密");
    // The absence of a key header is the only sign there is: password data has no mark of its own,
    // so damaged data can look the same, and the wording leaves both open. {1} takes a list of
    // options, not a file name or a reason.
    case CatalogId::kPasswordDataWithoutPassword:
      return EnglishAndChinese(
          "{0}: this data has no key header, so it was encrypted with a password (or is damaged); give the "
          "password with {1}",
          "{0}：這份資料沒有檔頭金鑰，所以是用密碼加密的（或已損壞）；請用 {1} 提供密碼");
    // A bare list of options with no file name and no full stop, worded to stand inside a sentence
    // such as the one above. With it as {1}, that message ends "give the password with -p,
    // --password-file or --password-stdin". The shorter list after it leaves out --password-stdin,
    // because one standard input cannot deliver both the data and the password.
    case CatalogId::kPasswordOptionsWithStdin:
      return EnglishAndChinese("-p, --password-file or --password-stdin", "-p、--password-file 或 --password-stdin");
    case CatalogId::kPasswordOptionsWithoutStdin:
      return EnglishAndChinese("-p or --password-file", "-p 或 --password-file");
    // Says that nothing was created because a new key container would be of no use here: its fresh
    // keys could not open data wrapped for the old ones. Only the backup helps, so the text gives
    // the import command. {1} tells where the container was looked for, while the next message
    // uses {1} for the place where exchange.pem is missing from a container that does exist.
    case CatalogId::kNoKeyContainerToDecrypt:
      return EnglishAndChinese(
          "{0}: this data is wrapped for a key container, and there is none here ({1}); nothing was "
          "created. Restore yours from its backup with `cipherdesk-cli key import BACKUP`",
          "{0}：這份資料是為金鑰容器包裝的，而這裡沒有金鑰容器（{1}）；沒有建立任何東西。"
          "請用 `cipherdesk-cli key import BACKUP` 從備份還原您的金鑰容器");
    case CatalogId::kExchangePairMissing:
      return EnglishAndChinese(
          "{0}: this data is wrapped for your key-exchange pair, and your key container has none (exchange.pem is "
          "missing from {1}); nothing was created. Restore it from your backup with `cipherdesk-cli key import "
          "BACKUP`",
          "{0}：這份資料是為您的金鑰交換金鑰對包裝的，而您的金鑰容器裡沒有（{1} 中缺少 exchange.pem）；沒有建立任何東西。"
          "請用 `cipherdesk-cli key import BACKUP` 從備份還原");
    // The advice follows from where the output goes wrong. A wrong password changes the keystream
    // from its first byte, and so does the Base provider with its 40-bit keys, so those two are
    // the suspects here. The plain 'windows' value is not suggested, because it differs from the
    // default only after byte 1000 and could not spoil the start.
    case CatalogId::kSenseRandomWithPassword:
      return EnglishAndChinese(
          "warning: {0}: the decrypted data looks random from its first byte: most likely a wrong password, or "
          "data that the platform wrote under its Base provider (try --compat windows-base); data that is random "
          "itself (already encrypted) looks the same",
          "警告：{0}：解密結果從第一個位元組起就像亂數：最可能是密碼錯誤，或是原平台以 Base 提供者寫的資料"
          "（請試 --compat windows-base）；本身就是亂數的資料（已加密過的）看起來也一樣");
    case CatalogId::kSenseRandomWithCompat:
      return EnglishAndChinese(
          "warning: {0}: the decrypted data looks random from its first byte: most likely a wrong password, or a "
          "--compat the data does not need (try without, or with the other value); data that is random itself "
          "(already encrypted) looks the same",
          "警告：{0}：解密結果從第一個位元組起就像亂數：最可能是密碼錯誤，或是資料不需要這個 --compat"
          "（請試不加，或改用另一個值）；本身就是亂數的資料（已加密過的）看起來也一樣");
    // Restarting the keystream changes nothing in the first 1000 bytes: offsets 0 to 999 meet the
    // same keystream bytes under either rule. At offset 1000 a restarted stream is back at
    // keystream byte 0, while a continuous one goes on to byte 1000. So a sensible start followed
    // by noise means that the password or key is right and the rule is wrong, and the cure is to
    // add --compat windows here, or to drop --compat in the next message.
    case CatalogId::kSenseFirstChunkWithoutCompat:
      return EnglishAndChinese(
          "warning: {0}: only the first 1000 bytes of the decrypted data make sense, the rest looks random: the "
          "platform wrote it, most likely; decrypt it again with --compat windows",
          "警告：{0}：解密結果只有前 1000 個位元組合理，其餘像亂數：最可能是原平台寫的；請加上 --compat windows 重新解密");
    case CatalogId::kSenseFirstChunkWithCompat:
      return EnglishAndChinese(
          "warning: {0}: only the first 1000 bytes of the decrypted data make sense, the rest looks random: the "
          "data was not written the platform's way, most likely; decrypt it again without --compat",
          "警告：{0}：解密結果只有前 1000 個位元組合理，其餘像亂數：最可能資料不是以原平台的方式寫的；"
          "請不加 --compat 重新解密");
    // For a run that could test only one rule. Trying the second means reading the source again
    // from its start and discarding what was written, which a pipe allows on neither side; hence
    // the advice to go from a file into a file. The message after it is for the case where both
    // rules were tried and neither made sense of the rest.
    case CatalogId::kSenseFirstChunkOtherRuleUntried:
      return EnglishAndChinese(
          "warning: {0}: only the first 1000 bytes of the decrypted data make sense, the rest looks random: it may "
          "have been written under the other keystream rule (sent with 'encrypt -r' for a key held elsewhere); "
          "decrypt it from a file into a file, and both rules are tried",
          "警告：{0}：解密結果只有前 1000 個位元組合理，其餘像亂數：它可能是以另一種金鑰流規則寫的"
          "（用 'encrypt -r' 為別處持有的金鑰送來的）；請從檔案解密到檔案，兩種規則都會試");
    case CatalogId::kSenseFirstChunkEitherRule:
      return EnglishAndChinese(
          "warning: {0}: only the first 1000 bytes of the decrypted data make sense, under either keystream rule; "
          "the data may be damaged past them, or random there itself",
          "警告：{0}：無論用哪一種金鑰流規則，解密結果都只有前 1000 個位元組合理；"
          "資料在那之後可能已損壞，或本身就像亂數");
    // Neither a success nor a failure: the start makes sense, but what follows looks random under
    // both rules, so the content cannot decide. A compressed file behaves like this, with a
    // recognisable header and then bytes that look like noise. The first 1000 bytes come out the
    // same either way, which is why the text asks the user to judge the output only past them.
    case CatalogId::kSenseRuleUntold:
      return EnglishAndChinese(
          "warning: {0}: whether this data's keystream restarts at every 1000 bytes (the platform's way) or not "
          "(ours, for a recipient key) cannot be told from its content, which looks random after its start, as "
          "compressed data does; it was read the way the key suggests. If the output is wrong past its first 1000 "
          "bytes, ask the sender which key they encrypted it for",
          "警告：{0}：這份資料的金鑰流是否每 1000 個位元組重新開始（原平台的方式），還是不重新開始"
          "（本程式為收件者金鑰所寫的方式），無法從內容看出，因為它在開頭之後像亂數，壓縮資料就是如此；"
          "已依金鑰所示的方式讀取。若輸出在前 1000 個位元組之後有誤，請問寄件者是為哪把金鑰加密的");
    // This message and the next report that the content settled the rule, and they are opposites:
    // one keystream throughout here, a restart at every 1000 bytes there. They are notes rather
    // than warnings, so they do not begin with "warning:".
    case CatalogId::kReadAsContinuous:
      return EnglishAndChinese(
          "{0}: read with one keystream over the whole data, as this program writes for a recipient key, rather "
          "than restarted at every 1000 bytes as the platform writes: only that makes sense of it",
          "{0}：以整份資料單一金鑰流讀取（本程式為收件者金鑰所寫的方式），而不是每 1000 個位元組重新開始"
          "（原平台的方式）：只有這樣讀才合理");
    case CatalogId::kReadAsRestarted:
      return EnglishAndChinese(
          "{0}: read with the keystream restarted at every 1000 bytes, as the platform writes (and this program "
          "for a platform PUBLICKEYBLOB), rather than as one keystream: only that makes sense of it",
          "{0}：以每 1000 個位元組重新開始的金鑰流讀取（原平台的方式，本程式為原平台 PUBLICKEYBLOB 所寫的也是），"
          "而不是單一金鑰流：只有這樣讀才合理");
    case CatalogId::kCannotInspectSource:
      return EnglishAndChinese("cannot read '{0}': {1}", "無法讀取「{0}」：{1}");
    // This text and the three after it name no file, so the message or line they are printed with
    // has to say which one is meant. They give a reason or an added remark only.
    case CatalogId::kPartialOutput:
      return EnglishAndChinese("standard output may already have received part of the data",
                               "標準輸出可能已收到部分資料");
    case CatalogId::kForeignEntryInSharedFolder:
      return EnglishAndChinese(
          "another user's symbolic link or file in a folder that others may write is not followed or replaced",
          "在其他人可寫入的資料夾中，其他使用者的符號連結或檔案不會被跟隨或取代");
    case CatalogId::kChangedSinceChecked:
      return EnglishAndChinese("another file took its place after it was checked", "檢查之後，另一個檔案佔了它的位置");
    case CatalogId::kChangedWhileRead:
      return EnglishAndChinese("it changed after the run opened it; nothing was written",
                               "執行期間它被改動了；沒有寫入任何東西");
    case CatalogId::kStreamWriteError:
      return EnglishAndChinese("{0}: stream write error", "{0}：寫入失敗");
    // The limit is written out in both languages instead of being passed in, so a change of the
    // limit has to be made in both texts as well. 2 GiB - 64 KiB is 2147483648 - 65536 =
    // 2147418112 bytes; as worded, a file of exactly that size is still accepted and one byte more
    // is not.
    case CatalogId::kSourceTooLarge:
      return EnglishAndChinese("Cannot open file {0}: files of more than 2 GiB - 64 KiB are not supported",
                               "無法開啟檔案「{0}」：不支援超過 2 GiB - 64 KiB 的檔案");
    case CatalogId::kHelpRecipient:
      return EnglishAndChinese(
          "Encrypt for the owner of the public key in FILE (from 'key export --public') instead of yourself",
          "為 FILE 中公開金鑰（來自 'key export --public'）的擁有者加密，而不是為您自己");
    // The sender is shut out too because the session key is wrapped once, for the recipient's
    // public key, and no second copy is wrapped for the sender. The 2048-bit floor is spelled out
    // in both languages, so it must change together with the check it describes.
    case CatalogId::kHelpRecipientNote:
      return EnglishAndChinese(
          "With -r the session key is wrapped under the recipient's public key alone, in the same key-header "
          "form: only their key container decrypts the file, and you cannot decrypt what you sent. A key "
          "under 2048 bits is refused.",
          "加上 -r 時工作階段金鑰只以收件人的公開金鑰包裝，格式同樣是檔頭金鑰：只有對方的金鑰容器能解密，"
          "您自己也無法解密寄出的資料。不接受 2048 位元以下的金鑰。");
    // The texts from here to the batch note describe runs over many files, where the output name
    // is derived and not given. Encrypting notes.txt makes notes.txt.EnCrypt beside it, and
    // decrypting that gives notes.txt back. A file without the ending that is named on the command
    // line, say data.bin, decrypts to data.bin.DeCrypt.
    case CatalogId::kHelpEncryptFilesSummary:
      return EnglishAndChinese("Encrypt each file into FILE.EnCrypt next to it", "把每個檔案加密成旁邊的 FILE.EnCrypt");
    case CatalogId::kHelpDecryptFilesSummary:
      return EnglishAndChinese("Decrypt each X.EnCrypt into X next to it", "把每個 X.EnCrypt 解密成旁邊的 X");
    case CatalogId::kHelpCommentDryRunFolder:
      return EnglishAndChinese("what a run over the folder would write", "列出走訪資料夾時會寫出的檔案");
    case CatalogId::kHelpCommentEveryEnCrypt:
      return EnglishAndChinese("every .EnCrypt file under the folder", "資料夾下的每個 .EnCrypt 檔案");
    case CatalogId::kHelpBatchPaths:
      return EnglishAndChinese("Files, and with -r folders, to work on", "要處理的檔案，加上 -r 時也可以是資料夾");
    // In these runs -r means going through folders, while in the recipient note above it names a
    // public key file. The two groups of help texts must not be mixed, or a command would describe
    // the wrong option.
    case CatalogId::kHelpRecursive:
      return EnglishAndChinese("Go through the folders given, and theirs", "走訪所給的資料夾及其下的資料夾");
    case CatalogId::kHelpBatchForce:
      return EnglishAndChinese("Replace outputs that exist", "取代已存在的輸出檔");
    case CatalogId::kHelpDryRun:
      return EnglishAndChinese("List what would be written, and write nothing", "列出會寫出的檔案，但不寫入任何東西");
    // The names come in pairs, source first and then output: a dry run of an encryption of a.txt
    // gives "a.txt", a zero byte, "a.txt.EnCrypt" and a zero byte. A zero byte cannot occur in a
    // file name, so names with spaces or line breaks still come apart correctly, and a reader has
    // to take two items at a time.
    case CatalogId::kHelpNullSeparated:
      return EnglishAndChinese(
          "With --dry-run: each file that would be written, then its output, the names as they are, each ended by "
          "a zero byte (for xargs -0)",
          "與 --dry-run 一起使用：列出每個會處理的檔案及其輸出檔，檔名保持原樣，各以零位元組結尾（供 xargs -0 使用）");
    // States rules that scripts can build on: a failed file does not stop the run but makes the
    // exit status 1, an existing output is skipped without -f, and one password serves the whole
    // run. Changing any of these in the commands means changing both texts here.
    case CatalogId::kHelpFileBatchNote:
      return EnglishAndChinese(
          "Each file F is written to F.EnCrypt next to it, each X.EnCrypt back to X (another file named on the command line to F.DeCrypt). With -r folders are walked: links are not followed, temporary files are left alone, and only the files the command is for are taken. An existing output is skipped unless -f. Every file's outcome is said on its own line, the run goes on past a failed file and a summary ends it; the exit status is 1 when a file failed. A password is asked once for the whole run.",
          "每個檔案 F 都寫成旁邊的 F.EnCrypt，每個 X.EnCrypt 寫回 X（命令列上指定的其他檔案寫成 F.DeCrypt）。加上 -r 時會走訪資料夾：不跟隨連結、不處理暫存檔，只取這個指令要處理的檔案。已存在的輸出檔會略過，除非加上 -f。每個檔案的結果各占一行，遇到失敗的檔案仍會繼續，最後印出總計；有檔案失敗時結束狀態是 1。整個執行只詢問一次密碼。");
    case CatalogId::kHelpCommentForBob:
      return EnglishAndChinese("only Bob decrypts it", "只有 Bob 能解密");
    // With --compat the repetition lies inside a single file. Offsets 5, 1005 and 2005 all meet
    // the same keystream byte, so a file longer than 1000 bytes already overlaps itself, even when
    // its password is used for nothing else.
    case CatalogId::kCompatWarning:
      return EnglishAndChinese(
          "warning: --compat enciphers every 1000 bytes with the same keystream, as the platform does, so "
          "any two chunks taken together give away each other's plaintext; use it only for data the "
          "platform must read",
          "警告：--compat 會像原平台一樣，以同一段金鑰流加密每 1000 個位元組，任兩段放在一起就會洩漏彼此的明文；"
          "只在資料必須給原平台讀取時使用");
    // Data with a key header needs no --compat, since the key that opens it already points to the
    // keystream rule; the option therefore has a meaning only together with a password. The list
    // of password options is written out here and not passed in, so a new option has to be added
    // to both languages.
    case CatalogId::kCompatNeedsPassword:
      return EnglishAndChinese(
          "--compat applies to password data: give -p, --password-file or --password-stdin (without a "
          "password the data is wrapped for your own key container, which needs no --compat)",
          "--compat 只適用於密碼形式的資料：請加上 -p、--password-file 或 --password-stdin"
          "（不用密碼時資料以您自己的金鑰容器加密，不需要 --compat）");
    // {0} is the value the user typed, not a file name. The two accepted values are written out
    // here and again in the advice and help texts, so a third one would have to be added in all of
    // them.
    case CatalogId::kCompatUnknown:
      return EnglishAndChinese("--compat takes 'windows' or 'windows-base', not '{0}'",
                               "--compat 只接受 'windows' 或 'windows-base'，而不是「{0}」");
    case CatalogId::kWrappedForMissingKey:
      return EnglishAndChinese(
          "{0}: this data was wrapped for an RSA key of {1} bits that your key container does not hold; if it "
          "came from the platform, import that key first: 'cipherdesk-cli key import FILE' (a "
          "PRIVATEKEYBLOB, PVK or PEM file)",
          "{0}：這份資料是為一把 {1} 位元的 RSA 金鑰包裝的，而您的金鑰容器沒有這把金鑰；若它來自原平台，請先匯入那把金鑰："
          "'cipherdesk-cli key import FILE'（PRIVATEKEYBLOB、PVK 或 PEM 檔案）");
    // Opens the report on one file, and {0} is the file. The placeholders differ between
    // neighbours: {2} is the size of the RSA key in bits here, but the length of the file in bytes
    // in the next message, so their argument lists cannot be swapped.
    case CatalogId::kInspectKeyHeader:
      return EnglishAndChinese("{0}: key header (N = {1}), wrapped for an RSA key of {2} bits; {3} bytes of ciphertext",
                               "{0}：檔頭金鑰（N = {1}），為 {2} 位元的 RSA 金鑰包裝；密文 {3} 個位元組");
    case CatalogId::kInspectHeaderCut:
      return EnglishAndChinese("{0}: a key header (N = {1}) cut short: the file has only {2} bytes; damaged",
                               "{0}：不完整的檔頭金鑰（N = {1}）：檔案只有 {2} 個位元組；已損壞");
    // The two leading spaces are intended: this and the next three cases are lines set under the
    // one that names the file. In the three that tell what opened the data, {0} is therefore the
    // key and {1} the size of the session key in bits; the last of the four takes no argument at
    // all.
    case CatalogId::kInspectOpenedByOwn:
      return EnglishAndChinese(
          "  opened by your exchange pair {0} ({1}-bit session key, one keystream); needs no --compat",
          "  由您的交換金鑰對 {0} 開啟（{1} 位元的工作階段金鑰，單一金鑰流）；不需要 --compat");
    case CatalogId::kInspectOpenedByDecryptOnly:
      return EnglishAndChinese(
          "  opened by the decrypt-only key {0}: the platform's data ({1}-bit session key, keystream restarted "
          "at every 1000 bytes, handled without --compat); 'cipherdesk-cli recrypt' moves it onto your own key",
          "  由只供解密的金鑰 {0} 開啟：原平台的資料（{1} 位元的工作階段金鑰，每 1000 個位元組重新開始金鑰流，"
          "不需要 --compat）；'cipherdesk-cli recrypt' 可改以您自己的金鑰加密");
    // Used when the key alone does not settle the keystream rule, because a decrypt-only key may
    // have received data both from the platform and from this program's -r. The previous message
    // can state the restart as a fact; this one has to leave it to the content.
    case CatalogId::kInspectOpenedForRecipient:
      return EnglishAndChinese(
          "  opened by the decrypt-only key {0}: the platform's data, or written for a recipient key ({1}-bit "
          "session key; whether its keystream restarts at every 1000 bytes, its content tells, and decrypt tries "
          "both); 'cipherdesk-cli recrypt' moves it onto your own key",
          "  由只供解密的金鑰 {0} 開啟：原平台的資料，或是為收件者金鑰寫的（{1} 位元的工作階段金鑰；"
          "金鑰流是否每 1000 個位元組重新開始，由內容判斷，解密時兩種都會試）；'cipherdesk-cli recrypt' 可改以您自己的金鑰加密");
    case CatalogId::kInspectNoKey:
      return EnglishAndChinese(
          "  no key of your key container opens it; if it came from the platform, 'cipherdesk-cli key "
          "import FILE' brings in the key it was wrapped for",
          "  您的金鑰容器沒有金鑰能開啟它；若它來自原平台，'cipherdesk-cli key import FILE' 可匯入為它包裝的金鑰");
    // Gives an order of attempts because nothing in the data tells the forms apart: first without
    // --compat, then windows, then windows-base. The user has to judge each result by its content.
    case CatalogId::kInspectPasswordData:
      return EnglishAndChinese(
          "{0}: no key header: password data, or damaged; {1} bytes. Whether it needs --compat cannot be told "
          "from the data (it carries no check): try without, then with --compat windows or windows-base",
          "{0}：沒有檔頭金鑰：密碼形式的資料，或已損壞；{1} 個位元組。資料中沒有任何檢查值，無法看出是否需要 --compat："
          "請先不加，再試 --compat windows 或 windows-base");
    case CatalogId::kInspectEmpty:
      return EnglishAndChinese("{0}: empty", "{0}：空的");
    case CatalogId::kRecrypted:
      return EnglishAndChinese("{0}: now encrypted under your own key", "{0}：已改以您自己的金鑰加密");
    case CatalogId::kRecryptAlreadyOwn:
      return EnglishAndChinese("{0}: already wrapped for your own exchange pair; left as it is",
                               "{0}：已經是為您自己的交換金鑰對包裝的；維持原狀");
    // Says what became of the file and not why, so the reason has to come from another message.
    // The case before it is no failure: a file that is already wrapped for the user's own pair has
    // nothing to gain from a new encryption.
    case CatalogId::kRecryptLeftAsItWas:
      return EnglishAndChinese("{0}: left as it was", "{0}：維持原狀，未做變更");
    case CatalogId::kRecryptNotRegular:
      return EnglishAndChinese("{0}: not a regular file (recrypt replaces regular files only, not links or folders)",
                               "{0}：不是一般檔案（recrypt 只取代一般檔案，不處理連結或資料夾）");
    case CatalogId::kRecryptNeedsPassword:
      return EnglishAndChinese(
          "{0}: no key header: give the password it was encrypted with (-p, --password-file or "
          "--password-stdin), and --compat windows or windows-base if the platform wrote it",
          "{0}：沒有檔頭金鑰：請提供加密時的密碼（-p、--password-file 或 --password-stdin），"
          "若是原平台寫的，再加上 --compat windows 或 windows-base");
    // This message and the next report two separate checks made before a replacement. Here the new
    // encryption is decrypted and compared, which shows that nothing was lost in writing it; next,
    // the old file is found to differ from what was read, so replacing it would discard somebody's
    // later change.
    case CatalogId::kRecryptMismatch:
      return EnglishAndChinese("{0}: the new encryption did not decrypt to the same plaintext",
                               "{0}：新的加密結果解密後與原明文不同");
    case CatalogId::kRecryptChanged:
      return EnglishAndChinese("{0}: the file changed while it was being recrypted", "{0}：重新加密期間檔案已被變更");
    case CatalogId::kRecryptCannotReplace:
      return EnglishAndChinese("{0}: cannot put the new file in its place: {1}", "{0}：無法以新檔案取代它：{1}");
    case CatalogId::kRecryptCannotWork:
      return EnglishAndChinese("{0}: cannot make the new file beside it: {1}", "{0}：無法在旁邊建立新檔案：{1}");
    // A warning and not a failure, since the new file already has its place. On POSIX systems a
    // changed folder entry is sure to outlast a crash only after the folder itself is synced, so a
    // crash now might bring the old entry back.
    case CatalogId::kRecryptNotSynced:
      return EnglishAndChinese(
          "warning: {0}: the new file is in place, but its folder could not be synced; the change may not "
          "survive a crash",
          "警告：{0}：新檔案已就位，但無法同步它所在的資料夾；這項變更可能無法在當機後保留");
    // The arguments are the files recrypted, the files in all and the failures, in that order. The
    // first and last need not add up to the total: "recrypted 3 of 5 files; 1 failed" leaves one
    // file that was neither, such as one already under the user's own key.
    case CatalogId::kRecryptSummary:
      return EnglishAndChinese("recrypted {0} of {1} files; {2} failed",
                               "已重新加密 {0} 個檔案（共 {1} 個）；{2} 個失敗");
    // This case and the next three draw the same conclusions as the decrypt warnings above, but as
    // refusals: decrypt can warn and still leave its source alone, whereas recrypt would put a
    // wrongly decrypted result in place of the original. Random from byte 1 points to the password
    // or the Base provider, random from byte 1001 to the keystream rule. When the advice changes
    // in one set, change it in the other.
    case CatalogId::kRecryptRandom:
      return EnglishAndChinese(
          "{0}: its decryption looks random from the first byte, so it is not replaced: a wrong password, most "
          "likely; try another, or --compat windows-base if the platform's Base provider wrote it",
          "{0}：解密結果從第一個位元組起就像亂數，所以不取代它：最可能是密碼錯誤；請試另一個密碼，"
          "若是原平台的 Base 提供者寫的，請加上 --compat windows-base");
    case CatalogId::kRecryptRandomWithCompat:
      return EnglishAndChinese(
          "{0}: its decryption looks random from the first byte, so it is not replaced: a wrong password, or a "
          "--compat it does not need; try another password, without --compat, or with the other value",
          "{0}：解密結果從第一個位元組起就像亂數，所以不取代它：密碼錯誤，或是它不需要這個 --compat；"
          "請試另一個密碼、不加 --compat，或改用另一個值");
    case CatalogId::kRecryptFirstChunkWithoutCompat:
      return EnglishAndChinese(
          "{0}: only the first 1000 bytes of its decryption make sense, so it is not replaced: the platform wrote "
          "it, most likely; try --compat windows",
          "{0}：解密結果只有前 1000 個位元組合理，所以不取代它：最可能是原平台寫的；請試 --compat windows");
    case CatalogId::kRecryptFirstChunkWithCompat:
      return EnglishAndChinese(
          "{0}: only the first 1000 bytes of its decryption make sense, so it is not replaced: it was not written "
          "the platform's way, most likely; try without --compat",
          "{0}：解密結果只有前 1000 個位元組合理，所以不取代它：最可能不是以原平台的方式寫的；請試不加 --compat");
    // Covers the doubtful middle, where the decryption is not shown wrong but cannot be shown
    // right either. Only this refusal offers --force, and the price is a kept copy of the
    // original, whose name is {1}. The refusals above suggest another password or another --compat
    // instead, because there something is most likely wrong.
    case CatalogId::kRecryptCannotShow:
      return EnglishAndChinese(
          "{0}: its decryption cannot be shown right (it looks random after its start, as compressed or encrypted "
          "data does, or it is too short to tell), so it is not replaced; check it with 'cipherdesk-cli decrypt', "
          "then recrypt it with --force, which keeps the original as {1}",
          "{0}：無法證明解密結果正確（它在開頭之後像亂數，壓縮或加密過的資料就是如此，或是太短而無從判斷），"
          "所以不取代它；請先用 'cipherdesk-cli decrypt' 檢查，再加上 --force 重新加密，原檔會保留為 {1}");
    case CatalogId::kRecryptKeptOriginal:
      return EnglishAndChinese("{0}: the original is kept as {1}", "{0}：原檔保留為 {1}");
    // An earlier copy under the backup name is not overwritten, even with --force, as it may be
    // the only original left. The user has to move it away first.
    case CatalogId::kRecryptKeptExists:
      return EnglishAndChinese("{0}: {1} exists already; move it aside to recrypt with --force",
                               "{0}：{1} 已存在；請先把它移開，再加上 --force 重新加密");
    case CatalogId::kRecryptCannotKeep:
      return EnglishAndChinese("{0}: cannot keep the original as {1}: {2}", "{0}：無法把原檔保留為 {1}：{2}");
    case CatalogId::kRecryptEarlierWorkingFolder:
      return EnglishAndChinese(
          "warning: {0} is a working folder that an earlier version of recrypt left behind when it was stopped; "
          "it may hold a whole plaintext: look inside, and remove it",
          "警告：{0} 是舊版 recrypt 被中止時留下的工作資料夾；裡面可能有完整的明文：請檢查後把它刪除");
    // The backup name FILE.before-recrypt is fixed in this text, while the messages above receive
    // it as {1}. If the ending changes in the command, the help has to be changed by hand in both
    // languages.
    case CatalogId::kHelpRecryptForce:
      return EnglishAndChinese(
          "Also replace what cannot be shown right (data that looks random after its start: compressed or "
          "encrypted files, or too short to tell), keeping the original as FILE.before-recrypt",
          "也取代無法證明正確的檔案，並把原檔保留為 FILE.before-recrypt（無法證明正確的是在開頭之後像亂數的資料，"
          "如壓縮或加密過的檔案，或太短而無從判斷的資料）");
    // Byte 1001 counts from one: it is offset 1000, the first byte at which a restarted and a
    // continuous keystream differ. The same border appears in the messages above as "the first
    // 1000 bytes".
    case CatalogId::kHelpRecryptCheckNote:
      return EnglishAndChinese(
          "The data carries no check, so the decryption is looked at for sense: a wrong password makes it random "
          "from the first byte, the wrong keystream rule from byte 1001. A file whose decryption cannot be shown "
          "right is left as it was, with the reason; data that is random-looking itself (already compressed or "
          "encrypted) cannot be shown right, which --force accepts.",
          "資料不帶任何檢查值，所以會檢查解密結果是否合理：密碼錯誤會使它從第一個位元組起像亂數，"
          "金鑰流規則錯誤則從第 1001 個位元組起。無法證明解密正確的檔案維持原狀，並說明原因；"
          "本身就像亂數的資料（已壓縮或加密過的）無法證明正確，--force 可接受它。");
    case CatalogId::kHelpEncryptSummary:
      return EnglishAndChinese("Encrypt the file SRC into DST", "把檔案 SRC 加密成 DST");
    case CatalogId::kHelpDecryptSummary:
      return EnglishAndChinese("Decrypt the file SRC into DST", "把檔案 SRC 解密成 DST");
    case CatalogId::kHelpInspectSummary:
      return EnglishAndChinese(
          "Say for each FILE its form, which key of your container opens it, and whether it needs --compat",
          "說明每個 FILE 的形式、您的容器中哪把金鑰能開啟它，以及是否需要 --compat");
    case CatalogId::kHelpRecryptSummary:
      return EnglishAndChinese("Encrypt each FILE again under your own key and keystream, replacing it once checked",
                               "以您自己的金鑰與金鑰流重新加密每個 FILE，檢查無誤後取代它");
    case CatalogId::kHelpEncryptSource:
      return EnglishAndChinese("The file to encrypt ('-': standard input)", "要加密的檔案（'-'：標準輸入）");
    case CatalogId::kHelpEncryptDestination:
      return EnglishAndChinese("The encrypted file to write ('-': standard output, never a terminal)",
                               "要寫入的加密檔案（'-'：標準輸出，不能是終端機）");
    case CatalogId::kHelpDecryptSource:
      return EnglishAndChinese("The encrypted file ('-': standard input)", "加密的檔案（'-'：標準輸入）");
    case CatalogId::kHelpDecryptDestination:
      return EnglishAndChinese("The file to write the plaintext to ('-': standard output)",
                               "要寫入明文的檔案（'-'：標準輸出）");
    case CatalogId::kHelpEncryptForce:
      return EnglishAndChinese("Replace DST if it exists", "DST 已存在時取代它");
    // Force has two meanings for decrypt: it replaces an existing DST, and it lifts the refusal to
    // write binary plaintext to a terminal. For encrypt, the case above, it has only the first.
    case CatalogId::kHelpDecryptForce:
      return EnglishAndChinese(
          "Replace DST if it exists; write binary plaintext to standard output even when it is a terminal",
          "DST 已存在時取代它；即使標準輸出是終端機也寫出二進位明文");
    case CatalogId::kHelpCompat:
      return EnglishAndChinese(
          "Password data as the platform's own CryptoAPI writes it: 'windows' (its default provider) or 'windows-base' (its Base provider, 40-bit keys); every 1000 bytes then share one keystream",
          "像原平台的 CryptoAPI 那樣處理密碼形式的資料：'windows'（它的預設提供者）或 'windows-base'（它的 Base 提供者，40 位元金鑰）；此時每 1000 個位元組共用同一段金鑰流");
    case CatalogId::kHelpInspectFiles:
      return EnglishAndChinese("The files to look at", "要查看的檔案");
    case CatalogId::kHelpRecryptFiles:
      return EnglishAndChinese("The encrypted files to move onto your own key", "要改以您自己的金鑰加密的檔案");
    // The order given here is a promise to the user: decrypt, encrypt again, decrypt the new file
    // and compare, make sure that the old file is unchanged, and only then replace it. Until that
    // last step the original stays whole, so a failure at an earlier point costs nothing.
    case CatalogId::kHelpRecryptSteps:
      return EnglishAndChinese(
          "Each file is decrypted with whatever opens it (a decrypt-only key you imported, or the password given, with --compat if the platform wrote it) and encrypted again without a password under your own exchange pair, the plaintext passing through memory only; the new file is decrypted and compared, and put in the old file's place only once the decryption is shown right and the old file is unchanged. A file that fails is left as it was; the run goes on.",
          "每個檔案都以能開啟它的金鑰解密（您匯入的只供解密金鑰，或所給的密碼；若是原平台寫的再加上 --compat），再不用密碼以您自己的交換金鑰對重新加密，明文只經過記憶體；新檔案解密比對無誤，且證明解密正確、原檔未被變更後，才取代原檔案。失敗的檔案維持原狀，其餘照常進行。");
    case CatalogId::kHelpCommentOnlyYours:
      return EnglishAndChinese("only your key container decrypts it", "只有您的金鑰容器能解密");
    case CatalogId::kHelpCommentAsksPassword:
      return EnglishAndChinese("asks for a password", "會詢問密碼");
    case CatalogId::kHelpCommentAsksTwice:
      return EnglishAndChinese("asks for the passphrase twice", "會詢問兩次密語");
    case CatalogId::kHelpSharedKeystreamNote:
      return EnglishAndChinese(
          "A password selects the password form. The format stores no salt, so every file encrypted under one password shares one keystream: two such files taken together give away each other's plaintext. Without a password, a new random key, wrapped for your key container, travels with the data and there is no such weakness.",
          "給了密碼就是密碼形式。這個格式不存鹽值，所以同一個密碼加密的每個檔案都共用同一段金鑰流：任兩個這樣的檔案放在一起就會洩漏彼此的明文。不用密碼時，一把為您的金鑰容器包裝的新隨機金鑰會隨資料一起存放，沒有這個弱點。");
    // A wrong password still ends with exit status 0, so a script cannot find it out from the
    // status; the only sign is the warning, and that depends on how the output looks. A right
    // password over data that is itself encrypted gives the same picture.
    case CatalogId::kHelpWrongPasswordNote:
      return EnglishAndChinese(
          "The password form carries no check, so a wrong password gives wrong output (and the exit status 0); the output is looked at, and a warning says when it looks random. That cannot tell data that is random-looking itself (already encrypted). The data carries no integrity check either.",
          "密碼形式不帶任何檢查值，所以錯誤的密碼會得到錯誤的輸出（結束狀態仍是 0）；程式會檢查輸出，若它像亂數會提出警告。但本身就像亂數的資料（已加密過的）無法分辨。資料也沒有完整性檢查。");
    case CatalogId::kHelpPipeNote:
      return EnglishAndChinese(
          "With '-' for DST the output goes to standard output; a run that fails still exits non-zero, but a pipe may already have received part of the data.",
          "DST 是 '-' 時輸出到標準輸出；失敗的執行仍以非零狀態結束，但管線可能已收到部分資料。");
    // From here to the end come the lines of a run over many files. {0} is the source; {1} is a
    // reason in the messages for failures but the output name in those for skipped or written
    // files.
    case CatalogId::kBatchCannotOpen:
      return EnglishAndChinese("{0}: cannot open it: {1}", "{0}：無法開啟：{1}");
    case CatalogId::kBatchIsFolder:
      return EnglishAndChinese("{0}: is a folder; give -r to go through it", "{0}：是資料夾；要走訪它請加上 -r");
    case CatalogId::kBatchCannotWalk:
      return EnglishAndChinese("{0}: cannot read the folder: {1}", "{0}：無法讀取資料夾：{1}");
    case CatalogId::kBatchSkipped:
      return EnglishAndChinese("{0}: skipped, {1} exists; give -f/--force to replace it",
                               "{0}：略過，{1} 已存在；要取代它請加上 -f/--force");
    // Meant for people to read, with an arrow in English and words in Chinese, so its shape
    // depends on the language. A program should take the pairs ended by zero bytes instead, which
    // hold nothing but the names.
    case CatalogId::kBatchWouldWrite:
      return EnglishAndChinese("{0} -> {1}", "{0} 會寫成 {1}");
    case CatalogId::kBatchWouldSkip:
      return EnglishAndChinese("{0}: would be skipped, {1} exists", "{0}：會略過，{1} 已存在");
    case CatalogId::kBatchSummary:
      return EnglishAndChinese("summary: {0} done, {1} failed, {2} skipped",
                               "總計：{0} 個完成，{1} 個失敗，{2} 個略過");
    // Because of this default, a compiler will not normally point out an enumerator that has no
    // case here: a new file message left out of the switch compiles and comes back as nullopt,
    // just like an id of another group. The caller must test the result before using it.
    default:
      return std::nullopt;
  }
}

}  // namespace cipherdesk::cli::catalog
