#pragma once
// The two forms of a catalog message, English and Traditional Chinese, and
// the check each pair passes as the program is compiled.

#include <optional>
#include <string_view>

namespace cipherdesk::cli::catalog {

struct Forms {
  std::string_view english;
  std::string_view chinese;
};

// The placeholders "{0}" to "{9}" a form uses, one bit each; nullopt when
// it holds a "{" that is not one.
consteval std::optional<unsigned> Placeholders(std::string_view format) {
  unsigned used = 0;
  for (std::size_t at = format.find('{'); at != std::string_view::npos; at = format.find('{', at + 1)) {
    if (at + 2 >= format.size() || format[at + 1] < '0' || format[at + 1] > '9' || format[at + 2] != '}') {
      return std::nullopt;
    }
    used |= 1U << (format[at + 1] - '0');
  }
  return used;
}

// Both forms of a message, checked as the program is compiled: a pair whose
// forms take different arguments, or a form with a stray brace, does not
// build. A translation may take the arguments in any order.
consteval Forms EnglishAndChinese(std::string_view english, std::string_view chinese) {
  const std::optional<unsigned> englishUses = Placeholders(english);
  const std::optional<unsigned> chineseUses = Placeholders(chinese);
  if (!englishUses || !chineseUses) throw "a form holds a brace that is not a placeholder";
  if (*englishUses != *chineseUses) throw "the two forms take different arguments";
  return {english, chinese};
}

}  // namespace cipherdesk::cli::catalog
