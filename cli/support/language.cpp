/*
 * Chooses the language of the messages from three locale values. RunLanguage keeps the answer of
 * LanguageFromEnvironment, which hands the variables to ChooseLanguage; that one takes the first
 * non-empty value and lets IsTraditionalChinese judge it.
 */
#include "cli/support/language.h"

#include <cstdlib>

namespace cipherdesk::cli {
namespace {

// "zh_TW.UTF-8@euro" -> "zh_TW": the language and territory or script,
// without code set and modifier.
std::string_view LanguagePart(std::string_view locale) {
  const std::size_t end = locale.find_first_of(".@");
  return locale.substr(0, end);
}

bool IsTraditionalChinese(std::string_view locale) {
  const std::string_view name = LanguagePart(locale);
  if (name.size() < 3 || name.substr(0, 2) != "zh" || (name[2] != '_' && name[2] != '-')) return false;
  const std::string_view rest = name.substr(3);
  // zh_Hant, zh_Hant_TW, zh-Hant-HK ...
  if (rest.substr(0, 4) == "Hant" && (rest.size() == 4 || rest[4] == '_' || rest[4] == '-')) return true;
  // Compared whole and in this case only: zh_CN ends here as false, and a bare "zh" has already
  // failed the length test.
  return rest == "TW" || rest == "HK";
}

}  // namespace

Language ChooseLanguage(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value == nullptr || *value == '\0') continue;
    // The first value set decides even when it is not Chinese: LC_ALL=C with LANG=zh_TW gives
    // English.
    return IsTraditionalChinese(value) ? Language::kTraditionalChinese : Language::kEnglish;
  }
  return Language::kEnglish;
}

Language LanguageFromEnvironment() {
  return ChooseLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

Language RunLanguage() {
  static const Language language = LanguageFromEnvironment();
  return language;
}

}  // namespace cipherdesk::cli
