/*
 * Words the usage errors and the fixed parts of the help in English and Chinese. UsageForms is a
 * constexpr switch from a message id to its pair of wordings and keeps no state. Some entries are
 * finished sentences, while others are pieces that go into a sentence or around one, such as a
 * quoted name, a list separator or a pointer to the help. Numbered braces take the caller's
 * arguments by position. Command and option names stay untranslated, since the user types them as
 * they are.
 */
#pragma once
// The words of the command line itself: its usage errors and the program's
// help.

#include <optional>

#include "cli/support/catalog.h"
#include "forms.h"

namespace cipherdesk::cli::catalog {

// nullopt for a message of another group (catalog.cpp checks that each
// message has its forms in exactly one).
constexpr std::optional<Forms> UsageForms(CatalogId what) {
  switch (what) {
    case CatalogId::kUnknownCommandSuggestion:
      return EnglishAndChinese("'{0}' is not a command; did you mean '{1}'?", "「{0}」不是指令；您是指「{1}」嗎？");
    case CatalogId::kUnknownCommand:
      return EnglishAndChinese("'{0}' is not a command; 'cipherdesk-cli help' lists them",
                               "「{0}」不是指令；'cipherdesk-cli help' 會列出所有指令");
    case CatalogId::kQuotedName:
      return EnglishAndChinese("'{0}'", "「{0}」");
    case CatalogId::kUnknownOption:
      return EnglishAndChinese("'{0}' is not an option of '{1}'", "「{0}」不是「{1}」的選項");
    case CatalogId::kUnknownOptionSuggestion:
      return EnglishAndChinese("'{0}' is not an option of '{1}'; did you mean '{2}'?",
                               "「{0}」不是「{1}」的選項；您是指「{2}」嗎？");
    // The action is the first argument but the second word: 'exprot' and 'key' give 'key exprot',
    // and {2} is the text that names the possible actions.
    case CatalogId::kUnknownAction:
      return EnglishAndChinese("'{1} {0}' is not a command; '{1}' takes {2}",
                               "「{1} {0}」不是指令；「{1}」之後可用的是 {2}");
    // {2} is the action alone, because {1} is put before it again: 'exprot', 'key' and 'export'
    // suggest 'key export'.
    case CatalogId::kUnknownActionSuggestion:
      return EnglishAndChinese("'{1} {0}' is not a command; did you mean '{1} {2}'?",
                               "「{1} {0}」不是指令；您是指「{1} {2}」嗎？");
    case CatalogId::kMissingAction:
      return EnglishAndChinese("'{0}' needs one of {1}", "「{0}」之後需要指定 {1} 其中之一");
    case CatalogId::kMissingCommand:
      return EnglishAndChinese("no command given", "沒有指定指令");
    case CatalogId::kMissingArgument:
      return EnglishAndChinese("{0} is missing", "缺少 {0}");
    case CatalogId::kMissingValue:
      return EnglishAndChinese("{0} needs a value ({1})", "{0} 需要一個值（{1}）");
    case CatalogId::kFlagWithValue:
      return EnglishAndChinese("{0} takes no value", "{0} 不接受值");
    case CatalogId::kUnexpectedArgument:
      return EnglishAndChinese("unexpected argument '{0}'", "多出了不認得的引數「{0}」");
    case CatalogId::kExcludes:
      return EnglishAndChinese("{0} and {1} cannot be given together", "{0} 與 {1} 不能同時使用");
    case CatalogId::kNeedsOption:
      return EnglishAndChinese("{0} goes only with {1}", "{0} 只能與 {1} 一起使用");
    // The password and the data cannot share one stream, since what is read for one is gone for
    // the other; the message names two other ways to give the password.
    case CatalogId::kStandardInputTwice:
      return EnglishAndChinese(
          "{0} and '-' as SRC both read standard input; give the password with -p or --password-file",
          "{0} 與當作 SRC 的 '-' 都要讀取標準輸入；請改用 -p 或 --password-file 提供密碼");
    case CatalogId::kUnreadableCommandLine:
      return EnglishAndChinese("the command line cannot be read", "無法解讀命令列");
    // {0} is a finished message: "SRC is missing" becomes "SRC is missing; see '... --help'". A
    // wording passed in here should therefore not end in a full stop.
    case CatalogId::kSeeCommandHelp:
      return EnglishAndChinese("{0}; see '{1} --help'", "{0}；請見 '{1} --help'");
    // The English comma needs its trailing space and the Chinese mark needs none: two names join
    // as "a, b" and "a、b".
    case CatalogId::kListSeparator:
      return EnglishAndChinese(", ", "、");
    case CatalogId::kHelpUsage:
      return EnglishAndChinese("Usage:", "用法：");
    case CatalogId::kHelpProgramSummary:
      return EnglishAndChinese(
          "Encrypts and decrypts files and texts with RC4, under a random key wrapped for your key container "
          "or under a password.",
          "以 RC4 加密與解密檔案和文字：使用為您的金鑰容器包裝的隨機金鑰，或使用密碼。");
    case CatalogId::kHelpCommands:
      return EnglishAndChinese("Commands:", "指令：");
    case CatalogId::kHelpArguments:
      return EnglishAndChinese("Arguments:", "引數：");
    case CatalogId::kHelpOptions:
      return EnglishAndChinese("Options:", "選項：");
    case CatalogId::kHelpOptionsPlaceholder:
      return EnglishAndChinese("[OPTIONS]", "[選項]");
    case CatalogId::kHelpExample:
      return EnglishAndChinese("Example:", "範例：");
    // Only English tells one example from several; the Chinese heading is the same for both ids.
    case CatalogId::kHelpExamples:
      return EnglishAndChinese("Examples:", "範例：");
    case CatalogId::kHelpHelpCommand:
      return EnglishAndChinese(
          "Show the help of cipherdesk-cli or of one COMMAND ('key export' for an action of 'key')",
          "顯示 cipherdesk-cli 或某個指令（COMMAND）的說明（'key' 的動作寫成 'key export'）");
    case CatalogId::kHelpHelpOption:
      return EnglishAndChinese("Show this help and exit", "顯示這份說明後結束");
    case CatalogId::kHelpVersionOption:
      return EnglishAndChinese("Print the version and exit", "顯示版本後結束");
    case CatalogId::kHelpMore:
      return EnglishAndChinese(
          "Run 'cipherdesk-cli help COMMAND' or 'cipherdesk-cli COMMAND --help' for a command's options, "
          "examples and exit codes.",
          "執行 'cipherdesk-cli help COMMAND' 或 'cipherdesk-cli COMMAND --help' 可看到指令的選項、範例與結束狀態。");
    // 130, 143 and 129 are 128 plus the signal's number (2, 15 and 1), in the order the signals
    // are named. 0, 1 and 2 repeat kExitSuccess, kExitFailure and kExitUsage of console.h, so a
    // change there must be made here in both languages.
    case CatalogId::kHelpExitStatus:
      return EnglishAndChinese(
          "Exit status: 0 success; 1 failure (said on standard error); 2 usage error (unknown command or "
          "option, no terminal for -p, an empty password); 130, 143, 129 interrupted by SIGINT, SIGTERM or "
          "SIGHUP (the output in progress removed).",
          "結束狀態：0 成功；1 失敗（在標準錯誤上說明）；2 用法錯誤（不認得的指令或選項、-p 沒有終端機、密碼是空的）；"
          "130、143、129 被 SIGINT、SIGTERM 或 SIGHUP 中斷（進行中的輸出已移除）。");
    // With a default, the compiler's -Wswitch does not report an id without a case; a forgotten
    // one shows only as nullopt.
    default:
      return std::nullopt;
  }
}

}  // namespace cipherdesk::cli::catalog
