/*
 * Gives the text commands' messages their English and Chinese wording, chosen by a switch on the
 * message id. A wording is a template: {0} and {1} take the caller's arguments by position, so
 * both languages must keep the same number for the same value, wherever it stands in the sentence.
 * Nothing is stored or printed here; the console code renders a wording through Text and prints
 * it. A wording must hold no line break, because PrintError makes one line of a message and passes
 * it through Escaped.
 */
#pragma once
// The text commands' words: encrypt-text and decrypt-text, hex text and
// the terminal text, and their help.

#include <optional>

#include "cli/support/catalog.h"
#include "forms.h"

namespace cipherdesk::cli::catalog {

// nullopt for a message of another group (catalog.cpp checks that each
// message has its forms in exactly one).
constexpr std::optional<Forms> TextForms(CatalogId what) {
  switch (what) {
    case CatalogId::kNoTerminalForTextPassword:
      return EnglishAndChinese("-p/--password asks on the terminal, and there is none ({0}); use --password-file",
                               "-p/--password 需要終端機來詢問密碼，但目前沒有終端機（{0}）；請改用 --password-file");
    // One argument fills both {0}: a limit of 16 gives "more than 16 MiB" and "at most 16 MiB", so
    // the two figures cannot differ.
    case CatalogId::kInputTooLarge:
      return EnglishAndChinese("standard input holds more than {0} MiB; the text commands take at most {0} MiB",
                               "標準輸入超過 {0} MiB；文字指令最多接受 {0} MiB");
    case CatalogId::kCannotReadInput:
      return EnglishAndChinese("cannot read {0}: {1}", "無法讀取{0}：{1}");
    case CatalogId::kHoldsZeroByte:
      return EnglishAndChinese("{0} holds a zero byte, which a text cannot contain",
                               "{0}含有零位元組，文字不能含有零位元組");
    case CatalogId::kNotUtf8:
      return EnglishAndChinese("{0} is not valid UTF-8", "{0}不是有效的 UTF-8");
    case CatalogId::kNotInCodePage:
      return EnglishAndChinese("{0} holds the character '{1}', which code page 950 cannot represent",
                               "{0}含有字元「{1}」，字碼頁 950 無法表示");
    // A noun phrase with no capital or full stop, fit to stand as the {0} of a message, as in "the
    // text is not valid UTF-8".
    case CatalogId::kTheText:
      return EnglishAndChinese("the text", "文字");
    case CatalogId::kTheHexText:
      return EnglishAndChinese("the hex text", "十六進位文字");
    case CatalogId::kInvalidWrap:
      return EnglishAndChinese("--wrap takes a number of characters from 1 on, not '{0}'",
                               "--wrap 需要 1 以上的字元數，而不是「{0}」");
    // The languages place the values in different order: for 'g' at position 5, English names the
    // character first, Chinese the position. The arguments stay {0} for the character and {1} for
    // the position in both.
    case CatalogId::kNotAHexDigit:
      return EnglishAndChinese("the hex text holds '{0}' (character {1}), which is not a hexadecimal digit",
                               "十六進位文字的第 {1} 個字元「{0}」不是十六進位數字");
    // {0} counts digits, not bytes: 7 digits would be three bytes and a half.
    case CatalogId::kOddHexDigits:
      return EnglishAndChinese("the hex text has an odd number of digits ({0}); every byte is two",
                               "十六進位文字的位數是奇數（{0}）；每個位元組是兩位");
    // {0} is the limit of the plain text, not of the hex text, which takes two digits for a byte.
    case CatalogId::kHexTextTooLong:
      return EnglishAndChinese("the hex text is longer than encrypt-text writes for its longest text ({0} MiB)",
                               "十六進位文字比 encrypt-text 為最長的文字（{0} MiB）所寫的還長");
    // The words say that nothing was printed, so they are true only if the zero byte is found
    // before the first output.
    case CatalogId::kZeroByteInPlaintext:
      return EnglishAndChinese(
          "the plaintext holds a zero byte (byte {0}), which a terminal does not show; nothing was printed: "
          "redirect standard output for the whole plaintext, or give -f/--force",
          "明文含有零位元組（第 {0} 個位元組），終端機無法顯示；未印出任何內容：請重新導向標準輸出以取得完整明文，"
          "或加上 -f/--force");
    case CatalogId::kHelpZeroByteNote:
      return EnglishAndChinese(
          "A plaintext that holds a zero byte is written whole to a file or pipe; on a terminal it is refused "
          "(exit status 1) unless -f is given.",
          "含有零位元組的明文會完整寫入檔案或管線；輸出到終端機時會被拒絕（結束狀態 1），除非加上 -f。");
    case CatalogId::kHelpEncryptTextSummary:
      return EnglishAndChinese("Encrypt the text on standard input; print its hex text on standard output",
                               "加密標準輸入上的文字，並在標準輸出印出它的十六進位文字");
    case CatalogId::kHelpDecryptTextSummary:
      return EnglishAndChinese("Decrypt the hex text on standard input; print the text on standard output",
                               "解密標準輸入上的十六進位文字，並在標準輸出印出文字");
    case CatalogId::kHelpDecryptTextForce:
      return EnglishAndChinese("Print the plaintext on a terminal even when it is binary",
                               "即使明文是二進位資料也印到終端機");
    case CatalogId::kHelpWrap:
      return EnglishAndChinese("Break the hex text into lines of N characters (default: one line)",
                               "把十六進位文字分成每行 N 個字元（預設：一行）");
    case CatalogId::kHelpEncryptTextInput:
      return EnglishAndChinese("Standard input holds the text (at most {0} MiB, UTF-8, in code page 950's characters).",
                               "標準輸入放的是文字（最多 {0} MiB，UTF-8，只含字碼頁 950 的字元）。");
    case CatalogId::kHelpDecryptTextInput:
      return EnglishAndChinese(
          "Standard input holds the hex text (at most {0} MiB): pairs of hexadecimal digits, either case, with white space and line breaks anywhere among them.",
          "標準輸入放的是十六進位文字（最多 {0} MiB）：成對的十六進位數字，大小寫皆可，其間任何位置都可以有空白與換行。");
    // The 64 is part of the words, not an argument, so an example with this comment must wrap at
    // 64 too.
    case CatalogId::kHelpCommentWrapMail:
      return EnglishAndChinese("lines of 64 characters, as in a mail", "每行 64 個字元，適合郵件");
    default:
      return std::nullopt;
  }
}

}  // namespace cipherdesk::cli::catalog
