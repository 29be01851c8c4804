#pragma once
// The one language of a run's messages, chosen from the locale variables as
// other Linux programs choose theirs.

#include <string_view>

namespace cipherdesk::cli {

enum class Language {
  kEnglish,
  kTraditionalChinese,  // the system's own texts, exactly
};

// POSIX order: the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty decides (null means unset). zh_TW, zh_HK and zh_Hant (with any
// territory, code set or modifier) give Traditional Chinese; everything else,
// C and POSIX and unset included, English.
[[nodiscard]] Language ChooseLanguage(const char* lcAll, const char* lcMessages, const char* lang);

// The choice for this process's environment.
[[nodiscard]] Language LanguageFromEnvironment();

// The language of this run: taken from the environment on first use and
// kept for the rest of the run.
[[nodiscard]] Language RunLanguage();

}  // namespace cipherdesk::cli
