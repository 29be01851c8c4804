/*
 * Picks the English and Chinese text for one message id and returns it as a Forms pair, with
 * placeholders such as "{0}" still unfilled. Each pair passes through EnglishAndChinese while the
 * program is compiled, so at run time just the choice of a case is left. The views point into
 * string literals, so they stay valid for the whole run and nobody owns or frees them. Some
 * entries are whole sentences and others are bare words or phrases that complete another entry, so
 * a change to one may need a matching change to the sentences that take it.
 */
#pragma once
// The key commands' words: init, key show, key export and key import, the
// backups, decrypt-only keys, public keys and recipients, and their help.

#include <optional>

#include "cli/support/catalog.h"
#include "forms.h"

namespace cipherdesk::cli::catalog {

// nullopt for a message of another group (catalog.cpp checks that each
// message has its forms in exactly one).
constexpr std::optional<Forms> KeyForms(CatalogId what) {
  // EnglishAndChinese is consteval, so every case is checked even if KeyForms is called at run
  // time and no matter which case is reached. The check compares sets of placeholders: forms with
  // {0} and {1} both give the mask 3. It does not see what an argument means, so the order of
  // arguments in each case is a contract with the code that fills them in. A literal "{" has no
  // escape, as "{{" is refused too.
  switch (what) {
    case CatalogId::kContainerNotConfirmed:
      return EnglishAndChinese(
          "your key container could not be opened again to confirm that it holds both key pairs; "
          "`cipherdesk-cli key show` tells what it holds",
          "無法再次開啟您的金鑰容器以確認兩組金鑰對都在；`cipherdesk-cli key show` 可顯示其內容");
    case CatalogId::kKeyStoreFolder:
      return EnglishAndChinese("cannot open or create your key container in {0}", "無法在 {0} 開啟或建立您的金鑰容器");
    // The source goes in without quotes, so {0} can be a phrase such as the one of kStandardInput
    // as well as a name. The path in kCannotOpenPassphraseFile is quoted by the form itself, so
    // the argument should bring no quotes there.
    case CatalogId::kCannotReadPassphrase:
      return EnglishAndChinese("cannot read the passphrase from {0}: {1}", "無法從{0}讀取密語：{1}");
    // The limit is plain text in both languages, not an argument. If the limit changes, both forms
    // must be edited by hand: a number that differs between them still compiles, because just the
    // placeholders are compared.
    case CatalogId::kPassphraseTooLong:
      return EnglishAndChinese("the passphrase in {0} is longer than 64 KiB", "{0}中的密語超過 64 KiB");
    case CatalogId::kPassphraseHoldsZeroByte:
      return EnglishAndChinese("the passphrase in {0} holds a zero byte, which a passphrase cannot contain",
                               "{0}中的密語含有零位元組，密語不能含有零位元組");
    case CatalogId::kCannotOpenPassphraseFile:
      return EnglishAndChinese("cannot open the passphrase file '{0}': {1}", "無法開啟密語檔「{0}」：{1}");
    case CatalogId::kNoDataFolder:
      return EnglishAndChinese("cannot find your data folder: neither XDG_DATA_HOME nor HOME is an absolute path",
                               "找不到您的資料夾：XDG_DATA_HOME 與 HOME 都不是絕對路徑");
    // The trailing space in English keeps the typed text off the colon. The Chinese full-width
    // colon brings its own spacing, so that form ends without one. Trimming either string changes
    // what the user sees at the prompt.
    case CatalogId::kPassphrasePrompt:
      return EnglishAndChinese("Passphrase for the key backup: ", "金鑰備份的密語：");
    case CatalogId::kPassphraseAgainPrompt:
      return EnglishAndChinese("The same passphrase again: ", "再輸入一次同樣的密語：");
    // A wrapper: {0} is the text of another message, already filled in. With "no terminal to ask
    // on: X" it gives "no terminal to ask on: X (give --passphrase-file or --passphrase-stdin
    // instead)", so the inner text must not end in a full stop.
    case CatalogId::kPassphraseOptionsHint:
      return EnglishAndChinese("{0} (give --passphrase-file or --passphrase-stdin instead)",
                               "{0}（請改用 --passphrase-file 或 --passphrase-stdin）");
    case CatalogId::kPassphrasesDiffer:
      return EnglishAndChinese("the two passphrases differ", "兩次輸入的密語不同");
    case CatalogId::kEmptyPassphrase:
      return EnglishAndChinese("an empty passphrase is refused: it would leave the key backup unprotected",
                               "不接受空的密語：那會讓金鑰備份毫無保護");
    case CatalogId::kNoKeyContainerYet:
      return EnglishAndChinese("you have no key container yet (it would be '{0}'); `cipherdesk-cli init` creates one",
                               "您還沒有金鑰容器（它會是「{0}」）；`cipherdesk-cli init` 會建立一個");
    case CatalogId::kBackupExists:
      return EnglishAndChinese("'{0}' already exists; a key backup never replaces a file",
                               "「{0}」已存在；金鑰備份絕不取代檔案");
    // Here {0} is the container and {1} the backup; in kRestored {0} is the backup and {1} the
    // container. Both count from source to destination, and exchanging them would compile and tell
    // the user the reverse of what happened. The closing colon announces further lines, so the
    // message reads as cut off if it is printed alone.
    case CatalogId::kBackedUp:
      return EnglishAndChinese("backed up both key pairs of the key container '{0}' to '{1}':",
                               "已把金鑰容器「{0}」的兩組金鑰對備份到「{1}」：");
    case CatalogId::kRestored:
      return EnglishAndChinese("restored from '{0}' into the key container '{1}' ({2}):",
                               "已從「{0}」還原到金鑰容器「{1}」（{2}）：");
    case CatalogId::kAlreadyHeld:
      return EnglishAndChinese("the key container '{0}' already holds exactly these pairs; nothing changed:",
                               "金鑰容器「{0}」已存放完全相同的金鑰對；沒有任何變更：");
    case CatalogId::kHoldsOtherPairs:
      return EnglishAndChinese(
          "the key container '{0}' ({1}) holds other key pairs, and a stored pair is never replaced; nothing "
          "changed",
          "金鑰容器「{0}」（{1}）存放的是其他金鑰對，已存放的金鑰對絕不會被取代；沒有任何變更");
    // A bare word that completes other messages. As {1} of kPairMissing it gives "holds no
    // signature pair" and "沒有簽章金鑰對": the surrounding form supplies "pair" and "金鑰對", so adding
    // them here would double them.
    case CatalogId::kSignaturePairName:
      return EnglishAndChinese("signature", "簽章");
    case CatalogId::kExchangePairName:
      return EnglishAndChinese("exchange", "交換");
    // The last two arguments describe the two sides, and kNoPair can stand for a side that has
    // nothing. With kExchangePairName, kNoPair and X this reads "exchange pair in the container:
    // none; in the backup: X".
    case CatalogId::kPairsCompared:
      return EnglishAndChinese("{0} pair in the container: {1}; in the backup: {2}",
                               "容器中的{0}金鑰對：{1}；備份中的：{2}");
    // The command stays in plain ASCII with the same quotes in both languages, so that it can be
    // copied into a shell. The suffix is glued to {1}: "/a/keys" for both arguments gives mv
    // '/a/keys' '/a/keys.old'. A trailing slash in {1} would give "/a/keys/.old", a name inside
    // the folder being moved, so the path must come without one.
    case CatalogId::kMoveAside:
      return EnglishAndChinese(
          "to keep both, move the existing folder aside first (mv '{0}' '{1}.old'), then import again",
          "若要兩者都保留，請先把現有的資料夾移開（mv '{0}' '{1}.old'），再匯入一次");
    // Another wrapper around a finished message. It supplies the semicolon, so {0} must be a
    // clause without closing punctuation, as in "there is no key container at 'X'; nothing
    // changed".
    case CatalogId::kNothingChanged:
      return EnglishAndChinese("{0}; nothing changed", "{0}；沒有任何變更");
    case CatalogId::kNoPair:
      return EnglishAndChinese("none", "沒有");
    // The Chinese word is the bare numeral because the sentences that take it already hold
    // "第{0}把": "一" becomes "第一把金鑰". Writing "第一" here would print "第第一把金鑰".
    case CatalogId::kFirstKey:
      return EnglishAndChinese("first", "一");
    case CatalogId::kSecondKey:
      return EnglishAndChinese("second", "二");
    case CatalogId::kNoContainerAt:
      return EnglishAndChinese("there is no key container at '{0}'", "「{0}」沒有金鑰容器");
    case CatalogId::kPairMissing:
      return EnglishAndChinese("the key container at '{0}' holds no {1} pair ('{2}' is missing)",
                               "「{0}」的金鑰容器沒有{1}金鑰對（缺少「{2}」）");
    // One text covers several causes, any of which may be true of the folder, a folder above it or
    // the pair file. It has no argument for the actual cause, so the user is left to check each of
    // them.
    case CatalogId::kStoreRefusesContainer:
      return EnglishAndChinese(
          "the key store refuses '{0}': it, a folder above it or its pair file is open to other users, not "
          "yours, or a symbolic link",
          "金鑰存放區拒絕「{0}」：它、它上層的資料夾或它的金鑰對檔案開放給其他使用者、不屬於您，或是符號連結");
    case CatalogId::kPairDamaged:
      return EnglishAndChinese("'{0}' is not a readable RSA private key; the file is damaged",
                               "「{0}」不是可讀取的 RSA 私密金鑰；檔案已損壞");
    case CatalogId::kPairUnused:
      return EnglishAndChinese("'{0}' holds a key that is not used", "「{0}」存放的金鑰不被使用");
    // {1} is an error number here and a reason in words in kContainerUnreadableBecause. Both cases
    // use the mask 3, so the compiler cannot tell them apart, and the caller must pick the one
    // that suits what it has.
    case CatalogId::kContainerUnreadable:
      return EnglishAndChinese("cannot read the key container at '{0}' (error {1})",
                               "無法讀取「{0}」的金鑰容器（錯誤 {1}）");
    case CatalogId::kContainerUnreadableBecause:
      return EnglishAndChinese("cannot read the key container at '{0}': {1}", "無法讀取「{0}」的金鑰容器：{1}");
    case CatalogId::kEmptyPassphraseForBackup:
      return EnglishAndChinese("an empty passphrase would leave the backup unprotected", "空的密語會讓備份毫無保護");
    case CatalogId::kCannotEncryptPair:
      return EnglishAndChinese("cannot encrypt the {0} pair for the backup", "無法為備份加密{0}金鑰對");
    case CatalogId::kCannotWriteBackup:
      return EnglishAndChinese("cannot write the key backup '{0}': {1}", "無法寫入金鑰備份「{0}」：{1}");
    case CatalogId::kCannotOpenBackup:
      return EnglishAndChinese("cannot open the key backup '{0}': {1}", "無法開啟金鑰備份「{0}」：{1}");
    case CatalogId::kCannotReadBackup:
      return EnglishAndChinese("cannot read the key backup '{0}': {1}", "無法讀取金鑰備份「{0}」：{1}");
    // As with the passphrase limit, 256 KiB is fixed text in both forms and has to follow the
    // limit that the reading code applies.
    case CatalogId::kBackupTooLarge:
      return EnglishAndChinese("'{0}' is not a key backup: it is larger than 256 KiB",
                               "「{0}」不是金鑰備份：它大於 256 KiB");
    case CatalogId::kWrongBlockCount:
      return EnglishAndChinese(
          "'{0}' is not a key backup: it holds {1} encrypted private keys, not the two (signature and "
          "exchange) of a backup",
          "「{0}」不是金鑰備份：它存放了 {1} 把加密的私密金鑰，而不是備份該有的兩把（簽章與交換）");
    // {0} is the ordinal word, {1} the pair's name and {2} the file: kFirstKey, kSignaturePairName
    // and "b.pem" give "cannot decrypt the first key (the signature pair) of 'b.pem'". Both causes
    // are named because PBES2 with a CBC cipher carries no separate check of the passphrase: a
    // wrong one and damaged bytes both show up as a failed decryption.
    case CatalogId::kCannotDecryptPair:
      return EnglishAndChinese(
          "cannot decrypt the {0} key (the {1} pair) of '{2}': wrong passphrase, or the file is damaged",
          "無法解密第{0}把金鑰（{1}金鑰對，在「{2}」中）：密語錯誤，或檔案已損壞");
    // {3} must be a noun phrase that can follow "is", such as a filled kKeyNotRsa, kKeyTooWeak or
    // kKeyTooLarge. The space before {3} in Chinese suits those phrases, which begin with a digit
    // or a Latin name.
    case CatalogId::kBackupPairUnusable:
      return EnglishAndChinese("the {0} key (the {1} pair) of '{2}' is {3}",
                               "第{0}把金鑰（{1}金鑰對，在「{2}」中）是 {3}");
    // {3} states the cost in words, as kIterationCount or kScryptCost produces it. The file itself
    // names its cost, so this tells the user why a well-formed key was turned down.
    case CatalogId::kBackupPairTooCostly:
      return EnglishAndChinese(
          "the key derivation of the {0} key (the {1} pair) of '{2}' is too costly ({3}); the backup is damaged "
          "or not ours",
          "第{0}把金鑰（{1}金鑰對，在「{2}」中）的金鑰衍生成本過高（{3}）；這份備份已損壞，或不是本程式製作的");
    // Takes no cost argument, unlike kBackupPairTooCostly: its mask is 7 against 15. The two are
    // kept apart because a zero count or a bad N is no valid input to the derivation at all,
    // whereas a high cost is valid but slow. scrypt is defined just for an N that is a power of
    // two, so 16384 would do and 16000 would not.
    case CatalogId::kBackupPairMalformed:
      return EnglishAndChinese(
          "the key derivation parameters of the {0} key (the {1} pair) of '{2}' are malformed (a count of zero, or "
          "an scrypt N that is not a power of two); the backup is damaged or not ours",
          "第{0}把金鑰（{1}金鑰對，在「{2}」中）的金鑰衍生參數格式錯誤（次數為零，或 scrypt 的 N 不是 2 "
          "的乘冪）；這份備份已損壞，或不是本程式製作的");
    case CatalogId::kIterationCount:
      return EnglishAndChinese("{0} iterations", "{0} 次迭代");
    // N and r together set the memory scrypt needs, about 128 * N * r bytes: N=16384 and r=8 take
    // 16 MiB. p multiplies the work. All three are shown because a small N alone does not mean a
    // cheap derivation.
    case CatalogId::kScryptCost:
      return EnglishAndChinese("scrypt N={0}, r={1}, p={2}", "`scrypt` 參數 N={0}、r={1}、p={2}");
    case CatalogId::kSameKeyTwice:
      return EnglishAndChinese("'{0}' holds the same key twice; a backup holds two different pairs",
                               "「{0}」存放了兩次同一把金鑰；備份存放的是兩組不同的金鑰對");
    case CatalogId::kKeyContainerBackup:
      return EnglishAndChinese(
          "your key container is the folder '{0}'; back it up with `cipherdesk-cli key export --out FILE`",
          "您的金鑰容器是資料夾「{0}」；請用 `cipherdesk-cli key export --out FILE` 備份");
    // This and the next two are noun phrases, not sentences. They fill the last argument of
    // kKeyRefused, kKeyFileUnusable, kBackupPairUnusable and kBackupKeyUnusable, so they begin
    // with an article and end without a full stop. Rewording one as a sentence would break each
    // message around it.
    case CatalogId::kKeyNotRsa:
      return EnglishAndChinese("an {0} key; only RSA keys of {1} to {2} bits are used",
                               "{0} 金鑰；只使用 {1} 到 {2} 位元的 RSA 金鑰");
    case CatalogId::kKeyTooWeak:
      return EnglishAndChinese("an RSA key of {0} bits, too weak: at least {1} bits are required",
                               "{0} 位元的 RSA 金鑰，強度不足：至少需要 {1} 位元");
    case CatalogId::kKeyTooLarge:
      return EnglishAndChinese("an RSA key of {0} bits, more than the {1} supported",
                               "{0} 位元的 RSA 金鑰，超過支援的 {1} 位元");
    // Traced with kKeyTooWeak for 512 and 2048 bits, the result is "the key pair file 'X' holds an
    // RSA key of 512 bits, too weak: at least 2048 bits are required".
    case CatalogId::kKeyRefused:
      return EnglishAndChinese("the key pair file '{0}' holds {1}", "金鑰對檔案「{0}」存放的是 {1}");
    case CatalogId::kCannotOpenPublicKey:
      return EnglishAndChinese("cannot open the public key file '{0}': {1}", "無法開啟公開金鑰檔案「{0}」：{1}");
    case CatalogId::kCannotReadPublicKey:
      return EnglishAndChinese("cannot read the public key file '{0}': {1}", "無法讀取公開金鑰檔案「{0}」：{1}");
    case CatalogId::kNotAPublicKey:
      return EnglishAndChinese(
          "'{0}' is not an RSA public key (a PEM public key, as 'key export --public' writes, or a "
          "PUBLICKEYBLOB)",
          "「{0}」不是 RSA 公開金鑰（'key export --public' 所寫的 PEM 公開金鑰，或 PUBLICKEYBLOB）");
    case CatalogId::kPublicKeyExists:
      return EnglishAndChinese("'{0}' already exists; a key export never replaces a file",
                               "「{0}」已存在；金鑰匯出絕不取代檔案");
    case CatalogId::kCannotWritePublicKey:
      return EnglishAndChinese("cannot write the public key file '{0}': {1}", "無法寫入公開金鑰檔案「{0}」：{1}");
    case CatalogId::kPublicKeyExported:
      return EnglishAndChinese(
          "wrote the exchange public key of the key container '{0}' to '{1}' ({2}); whoever has it can "
          "encrypt for you with 'cipherdesk-cli encrypt -r'",
          "已把金鑰容器「{0}」的交換公開金鑰寫入「{1}」（{2}）；擁有它的人可以用 'cipherdesk-cli encrypt -r' "
          "為您加密");
    // The recipient messages are full sentences that name the file themselves, so they need no
    // wrapper as kKeyTooWeak does. Here and in kRecipientTooLong {1} is the size found and {2} the
    // limit; exchanged, they would still compile and state the opposite.
    case CatalogId::kRecipientTooWeak:
      return EnglishAndChinese(
          "'{0}' holds an RSA key of {1} bits, too weak to encrypt for: at least {2} bits are required",
          "「{0}」存放的是 {1} 位元的 RSA 金鑰，強度不足，不能為它加密：至少需要 {2} 位元");
    case CatalogId::kRecipientTooLong:
      return EnglishAndChinese(
          "'{0}' holds an RSA key of {1} bits, longer than any that can be encrypted for: at most {2} bits",
          "「{0}」存放的是 {1} 位元的 RSA 金鑰，超過能為其加密的長度：至多 {2} 位元");
    // An RSA modulus is a product of large primes, and those are odd, so the product is odd as
    // well. An even, zero or negative value therefore cannot come from real key generation.
    case CatalogId::kRecipientBadModulus:
      return EnglishAndChinese(
          "'{0}' holds an RSA key whose modulus is not a positive odd number, which no real key has: the file is "
          "damaged or made to fail",
          "「{0}」存放的 RSA 金鑰的模數不是正奇數，真正的金鑰不會如此：檔案已損壞，或是刻意造成失敗的");
    // The public exponent needs an inverse modulo a number built from p-1 and q-1, which is even
    // for odd primes. With p=5 and q=11 that is 40, and e=2 shares the factor 2 with it, so no
    // private exponent exists and nothing encrypted with it could be decrypted.
    case CatalogId::kRecipientEvenExponent:
      return EnglishAndChinese(
          "'{0}' holds an RSA key with an even public exponent, which no real key has: the file is damaged or made "
          "to fail",
          "「{0}」存放的 RSA 金鑰的公開指數是偶數，真正的金鑰不會如此：檔案已損壞，或是刻意造成失敗的");
    // {1} is the exponent found and {2} the smallest one accepted. With an exponent of 1 the RSA
    // operation returns its input unchanged, and with 3 a short unpadded value can be recovered by
    // a plain cube root.
    case CatalogId::kRecipientSmallExponent:
      return EnglishAndChinese(
          "'{0}' holds an RSA key with the public exponent {1}, too small to encrypt for safely: at least {2} is "
          "required",
          "「{0}」存放的 RSA 金鑰的公開指數為 {1}，太小，無法安全地為它加密：至少需要 {2}");
    // The general case: it gives no particular cause, where the recipient messages above each name
    // the property that failed.
    case CatalogId::kRecipientFailsCheck:
      return EnglishAndChinese(
          "'{0}' holds an RSA key that fails OpenSSL's public key check: the file is damaged or made to fail",
          "「{0}」存放的 RSA 金鑰未通過 OpenSSL 的公開金鑰檢查：檔案已損壞，或是刻意造成失敗的");
    case CatalogId::kSentToRecipient:
      return EnglishAndChinese("only the key container of {0} decrypts it; you cannot",
                               "只有 {0} 的金鑰容器能解密它；您自己無法解密");
    case CatalogId::kHelpPublic:
      return EnglishAndChinese(
          "Write the exchange pair's public key instead (PEM, its fingerprint in a comment line), for others "
          "to encrypt for you; no passphrase",
          "改為寫出交換金鑰對的公開金鑰（PEM，指紋寫在註解行），讓別人可以為您加密；不需要密語");
    case CatalogId::kHelpPublicNote:
      return EnglishAndChinese(
          "With --public the file holds no secret: hand it to whoever is to encrypt for you, and let them "
          "check its fingerprint with you ('cipherdesk-cli key show FILE').",
          "加上 --public 時檔案不含任何秘密：把它交給要為您加密的人，並請對方與您核對指紋"
          "（'cipherdesk-cli key show FILE'）。");
    // The kHelpComment entries are short notes to set beside an example command, hence the lower
    // case and the missing full stop. The kHelp summaries start with a capital but also end
    // without a stop, while the longer notes are full sentences.
    case CatalogId::kHelpCommentForOthers:
      return EnglishAndChinese("for others to encrypt for you", "讓別人為您加密");
    case CatalogId::kHelpShowFile:
      return EnglishAndChinese("A public key file to show instead of your key container",
                               "要顯示的公開金鑰檔案，而不是您的金鑰容器");
    case CatalogId::kHelpCommentCheckKey:
      return EnglishAndChinese("check a key you were given", "核對別人給您的金鑰");
    case CatalogId::kKeyImported:
      return EnglishAndChinese(
          "imported the {0} key of '{1}' into the key container '{2}' as a decrypt-only key: it opens what was "
          "wrapped for it and never wraps new data",
          "已把 {0} 金鑰（來自「{1}」）匯入金鑰容器「{2}」，作為只供解密的金鑰：它能開啟為它包裝的資料，絕不用來包裝新資料");
    // {0} is the container and {1} the key file; in kKeyIsOwnPair below the two are the other way
    // round. A caller that chooses between the two messages has to swap its arguments as well.
    case CatalogId::kKeyAlreadyKept:
      return EnglishAndChinese("the key container '{0}' already holds the key of '{1}'; nothing changed",
                               "金鑰容器「{0}」已存放「{1}」的金鑰；沒有任何變更");
    // The two quotes after {1} are not an escape: the first closes the quoted name and the second
    // belongs to the possessive, so a container named X prints as 'X''s own pairs.
    case CatalogId::kKeyIsOwnPair:
      return EnglishAndChinese("the key of '{0}' is one of the key container '{1}''s own pairs; nothing changed",
                               "「{0}」的金鑰就是金鑰容器「{1}」自己的金鑰對之一；沒有任何變更");
    // The word "warning:" is already part of this form, so wrapping it in kWarning would print it
    // twice. The message matters because the private exponent of an RSA key follows from its
    // factors, which a short modulus gives up more easily.
    case CatalogId::kWeakImportedKey:
      return EnglishAndChinese(
          "warning: this key has only {0} bits: anyone who factors it can open everything wrapped for it; "
          "move such data onto your own key with 'cipherdesk-cli recrypt FILE...'",
          "警告：這把金鑰只有 {0} 位元：任何能分解它的人都能開啟為它包裝的一切；"
          "請用 'cipherdesk-cli recrypt FILE...' 把這些資料改以您自己的金鑰加密");
    case CatalogId::kDecryptOnlyLine:
      return EnglishAndChinese("decrypt only", "只供解密");
    // {1} is a part of {0} and so at most as large: 3 and 1 mean that two of the three keys in the
    // backup were not added.
    case CatalogId::kDecryptOnlyRestored:
      return EnglishAndChinese("decrypt-only keys in the backup: {0}, of which {1} were added",
                               "備份中只供解密的金鑰：{0} 把，其中新增 {1} 把");
    // {0} is a number here, not an ordinal word as in kCannotDecryptPair: there are two pairs, but
    // the decrypt-only keys are counted. Hence the spaces around it in Chinese: 3 gives "第 3 把",
    // while kThirdKey-like words do not exist.
    case CatalogId::kCannotDecryptKey:
      return EnglishAndChinese("cannot decrypt decrypt-only key {0} of '{1}': wrong passphrase, or the file is damaged",
                               "無法解密第 {0} 把只供解密的金鑰（在「{1}」中）：密語錯誤，或檔案已損壞");
    case CatalogId::kBackupKeyUnusable:
      return EnglishAndChinese("decrypt-only key {0} of '{1}' is {2}", "第 {0} 把只供解密的金鑰（在「{1}」中）是 {2}");
    case CatalogId::kBackupKeyTooCostly:
      return EnglishAndChinese(
          "the key derivation of decrypt-only key {0} of '{1}' is too costly ({2}); the backup is damaged or "
          "not ours",
          "第 {0} 把只供解密的金鑰（在「{1}」中）的金鑰衍生成本過高（{2}）；這份備份已損壞，或不是本程式製作的");
    case CatalogId::kBackupKeyMalformed:
      return EnglishAndChinese(
          "the key derivation parameters of decrypt-only key {0} of '{1}' are malformed (a count of zero, or an "
          "scrypt N that is not a power of two); the backup is damaged or not ours",
          "第 {0} 把只供解密的金鑰（在「{1}」中）的金鑰衍生參數格式錯誤（次數為零，或 scrypt 的 N 不是 2 "
          "的乘冪）；這份備份已損壞，或不是本程式製作的");
    // The list of formats is repeated in kHelpImportNote, so support for another format needs both
    // texts changed, in both languages.
    case CatalogId::kUnrecognisedKeyFile:
      return EnglishAndChinese(
          "'{0}' is neither a key backup nor a private key this program reads (a PRIVATEKEYBLOB, a PVK "
          "file, or PEM or DER PKCS #8 or PKCS #1)",
          "「{0}」既不是金鑰備份，也不是本程式能讀取的私密金鑰（PRIVATEKEYBLOB、PVK 檔案，或 PEM、DER 格式的 "
          "PKCS #8、PKCS #1）");
    case CatalogId::kPublicKeyOnly:
      return EnglishAndChinese("'{0}' holds a public key only; importing needs the private key",
                               "「{0}」只存放公開金鑰；匯入需要私密金鑰");
    // For a file whose format was recognised but whose content could not be read;
    // kUnrecognisedKeyFile is for one that matches no format. Here {0} is the file and {1} the
    // format, whereas kKeyFilePassphrase takes the format first and the file second.
    case CatalogId::kKeyFileDamaged:
      return EnglishAndChinese("'{0}' looks like a {1} key file but cannot be read: it is damaged or cut short",
                               "「{0}」看似 {1} 金鑰檔案，但無法讀取：檔案已損壞或不完整");
    case CatalogId::kKeyFilePassphrase:
      return EnglishAndChinese("cannot open the {0} key file '{1}': wrong passphrase, or the file is damaged",
                               "無法開啟 {0} 金鑰檔案「{1}」：密語錯誤，或檔案已損壞");
    case CatalogId::kKeyFileUnusable:
      return EnglishAndChinese("'{0}' holds {1}", "「{0}」存放的是 {1}");
    // The cost parameters come from the file and the derivation has to run before the passphrase
    // can be tried, so a file could demand any amount of work. {1} is a phrase from
    // kIterationCount or kScryptCost.
    case CatalogId::kKeyFileTooCostly:
      return EnglishAndChinese(
          "the key derivation of '{0}' is too costly ({1}); the file is damaged, or made to keep us busy",
          "「{0}」的金鑰衍生成本過高（{1}）；檔案已損壞，或是刻意要拖住本程式");
    case CatalogId::kKeyFileMalformed:
      return EnglishAndChinese(
          "the key derivation parameters of '{0}' are malformed (a count of zero, or an scrypt N that is not a power "
          "of two); the file is damaged",
          "「{0}」的金鑰衍生參數格式錯誤（次數為零，或 scrypt 的 N 不是 2 的乘冪）；檔案已損壞");
    case CatalogId::kNotEnoughMemoryToRead:
      return EnglishAndChinese("not enough memory to read '{0}'", "記憶體不足，無法讀取「{0}」");
    case CatalogId::kCannotStoreKey:
      return EnglishAndChinese("cannot store the key in '{0}' (error {1})", "無法把金鑰存放到「{0}」（錯誤 {1}）");
    case CatalogId::kDecryptOnlyUnreadable:
      return EnglishAndChinese("'{0}' is not a readable decrypt-only key; the file is damaged",
                               "「{0}」不是可讀取的只供解密金鑰；檔案已損壞");
    case CatalogId::kKeyPassphrasePrompt:
      return EnglishAndChinese("Passphrase for the key file: ", "金鑰檔案的密語：");
    case CatalogId::kHelpInitSummary:
      return EnglishAndChinese("Create your key container and its two key pairs where missing",
                               "建立您的金鑰容器及其兩組金鑰對（缺少的部分）");
    case CatalogId::kHelpKeySummary:
      return EnglishAndChinese("Show, back up or restore your key pairs", "顯示、備份或還原您的金鑰對");
    case CatalogId::kHelpKeyShowSummary:
      return EnglishAndChinese("Print your key container's name, folder and both pairs' fingerprints",
                               "印出您的金鑰容器的名稱、資料夾與兩組金鑰對的指紋");
    case CatalogId::kHelpKeyExportSummary:
      return EnglishAndChinese("Write both key pairs, encrypted under a passphrase, to a new file (never replaced)",
                               "把兩組金鑰對以密語加密後寫入一個新檔案（絕不取代既有檔案）");
    case CatalogId::kHelpKeyImportSummary:
      return EnglishAndChinese(
          "Restore both key pairs from a backup into your key container (a stored pair is never replaced)",
          "從備份把兩組金鑰對還原到您的金鑰容器（已存放的金鑰對絕不會被取代）");
    // FILE is a literal word that stays untranslated in the Chinese form, so that it matches the
    // name of the option's value in both languages.
    case CatalogId::kHelpPassphraseFile:
      return EnglishAndChinese("Use the first line of FILE as the backup's passphrase (default: ask on the terminal)",
                               "以 FILE 的第一行作為備份的密語（預設：在終端機上詢問）");
    case CatalogId::kHelpPassphraseStdin:
      return EnglishAndChinese("Read the backup's passphrase from the first line of standard input",
                               "從標準輸入的第一行讀取備份的密語");
    case CatalogId::kHelpOut:
      return EnglishAndChinese("The backup file to create", "要建立的備份檔案");
    case CatalogId::kHelpImportFile:
      return EnglishAndChinese("The backup made by 'key export', or a private key file of the platform",
                               "由 'key export' 製作的備份，或原平台的私密金鑰檔案");
    case CatalogId::kHelpCommentNewMachine:
      return EnglishAndChinese("on the new machine", "在新電腦上");
    case CatalogId::kHelpCommentPlatformKey:
      return EnglishAndChinese("a key of the platform, decrypt-only", "原平台的金鑰，只供解密");
    // The stated form has a fixed length: a SHA-256 value of 32 bytes takes 43 base64 characters
    // once the single "=" is dropped, so with the prefix "SHA256:" a fingerprint is 50 characters
    // long.
    case CatalogId::kHelpFingerprintNote:
      return EnglishAndChinese(
          "A fingerprint is SHA256: and the unpadded base64 of the SHA-256 of the public key's DER SubjectPublicKeyInfo, as ssh shows them. Without a key container the command fails and creates nothing.",
          "指紋是 SHA256: 加上公開金鑰 DER SubjectPublicKeyInfo 的 SHA-256 值的 base64（不補 =），與 ssh 顯示的相同。沒有金鑰容器時這個指令會失敗，且不建立任何東西。");
    // The algorithms and the count of 600,000 are fixed text, so a change to how backups are
    // encrypted has to be repeated here in both forms.
    case CatalogId::kHelpBackupNote:
      return EnglishAndChinese(
          "Each key is an encrypted PKCS #8 PEM block (PBES2: PBKDF2-HMAC-SHA256 with 600,000 iterations, AES-256-CBC), so 'openssl pkey' reads it without this program. Keep the backup, and its passphrase, somewhere else than the keys themselves.",
          "每把金鑰都是加密的 PKCS #8 PEM 區塊（PBES2：PBKDF2-HMAC-SHA256 迭代 600,000 次，AES-256-CBC），不用本程式，'openssl pkey' 也能讀取。請把備份與它的密語存放在金鑰以外的地方。");
    case CatalogId::kHelpImportNote:
      return EnglishAndChinese(
          "A container that already holds other pairs is left as it is: move its folder aside first, then import again. A private key of the platform (a PRIVATEKEYBLOB, a PVK file, or PEM or DER PKCS #8 or PKCS #1) is kept as a decrypt-only key: it opens what was wrapped for it and never wraps new data.",
          "已存放其他金鑰對的容器會維持原狀：請先把它的資料夾移開，再匯入一次。原平台的私密金鑰（PRIVATEKEYBLOB、PVK 檔案，或 PEM、DER 格式的 PKCS #8、PKCS #1）會作為只供解密的金鑰保存：它能開啟為它包裝的資料，絕不用來包裝新資料。");
    // The default also catches a message that was added and forgotten, so unlike the switch in
    // ProcedureEntry this one gives no build warning for a missing case.
    default:
      return std::nullopt;
  }
}

}  // namespace cipherdesk::cli::catalog
