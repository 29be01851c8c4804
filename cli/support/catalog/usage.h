#pragma once
// The words of the command line itself: its usage errors and the program's
// help.

#include <optional>

#include "cli/support/catalog.h"
#include "forms.h"

namespace cipherdesk::cli::catalog {

// nullopt for a message of another group (catalog.cpp checks that each
// message has its forms in exactly one).
constexpr std::optional<Forms> UsageForms(Say what) {
  switch (what) {
    case Say::kUnknownCommandSuggestion:
      return Both("'{0}' is not a command; did you mean '{1}'?", "「{0}」不是指令；您是指「{1}」嗎？");
    case Say::kUnknownCommand:
      return Both("'{0}' is not a command; 'cipherdesk-cli help' lists them",
                  "「{0}」不是指令；'cipherdesk-cli help' 會列出所有指令");
    case Say::kQuotedName:
      return Both("'{0}'", "「{0}」");
    case Say::kUnknownOption:
      return Both("'{0}' is not an option of '{1}'", "「{0}」不是「{1}」的選項");
    case Say::kUnknownOptionSuggestion:
      return Both("'{0}' is not an option of '{1}'; did you mean '{2}'?",
                  "「{0}」不是「{1}」的選項；您是指「{2}」嗎？");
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
    case Say::kUnreadableCommandLine:
      return Both("the command line cannot be read", "無法解讀命令列");
    case Say::kSeeCommandHelp:
      return Both("{0}; see '{1} --help'", "{0}；請見 '{1} --help'");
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
    case Say::kHelpExitStatus:
      return Both(
          "Exit status: 0 success; 1 failure (said on standard error); 2 usage error (unknown command or "
          "option, no terminal for -p, an empty password); 130, 143, 129 interrupted by SIGINT, SIGTERM or "
          "SIGHUP (the output in progress removed).",
          "結束狀態：0 成功；1 失敗（在標準錯誤上說明）；2 用法錯誤（不認得的指令或選項、-p 沒有終端機、密碼是空的）；"
          "130、143、129 被 SIGINT、SIGTERM 或 SIGHUP 中斷（進行中的輸出已移除）。");
    default:
      return std::nullopt;
  }
}

}  // namespace cipherdesk::cli::catalog
