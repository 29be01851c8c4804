#include "cli/parse_error.h"

#include <optional>
#include <string>
#include <utility>
#include <string_view>

namespace cipherdesk::cli {
namespace {

using Kind = UsageError::Kind;

// The text before `separator` and the text after it, or nothing when the
// parser's text does not have that shape.
std::optional<std::pair<std::string, std::string>> Split(const std::string& text, std::string_view separator) {
  const std::size_t at = text.find(separator);
  if (at == std::string::npos) return std::nullopt;
  return std::pair{text.substr(0, at), text.substr(at + separator.size())};
}

// The parser's texts put the names around a fixed phrase: "SRC is
// required", "--password excludes --password-file", "The following argument
// was not expected: --bogus". A text of another shape is told as it is.
UsageError Before(Kind kind, const std::string& text, std::string_view phrase) {
  if (const auto parts = Split(text, phrase)) return {kind, {parts->first}, text};
  return {Kind::kOther, {}, text};
}

UsageError After(Kind kind, const std::string& text, std::string_view phrase) {
  if (const auto parts = Split(text, phrase)) return {kind, {parts->second}, text};
  return {Kind::kOther, {}, text};
}

UsageError Around(Kind kind, const std::string& text, std::string_view phrase) {
  if (const auto parts = Split(text, phrase)) return {kind, {parts->first, parts->second}, text};
  return {Kind::kOther, {}, text};
}

}  // namespace

UsageError ReadParseError(const CLI::ParseError& error) {
  const std::string text = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) return After(Kind::kUnexpectedArguments, text, ": ");
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    if (text == "A subcommand is required") return {Kind::kMissingSubcommand, {}, text};
    return Before(Kind::kMissingArgument, text, " is required");
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) return Before(Kind::kMissingValue, text, ": ");
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) return Around(Kind::kExcludes, text, " excludes ");
  if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) return Around(Kind::kRequires, text, " requires ");
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr ||
      dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
    return Before(Kind::kInvalidValue, text, ": ");
  }
  return {Kind::kOther, {}, text};
}

}  // namespace cipherdesk::cli
