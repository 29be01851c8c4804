#include "format/age/header.h"

#include <algorithm>

#include "format/age/base64.h"
#include "format/age/primitives.h"
#include "platform/kernel/wipe.h"

namespace cipherdesk::age {
namespace {

constexpr std::size_t kColumns = 64;
constexpr std::string_view kStanzaPrefix = "-> ";
constexpr std::string_view kMacPrefix = "---";

Failure HeaderFailure(FailureDetail detail) { return Failure{FailureClass::kHeader, detail}; }

// Splits `data` into lines at '\n', one at a time.
class Lines {
 public:
  explicit Lines(std::string_view data) : data_(data) {}
  // The next line without its newline; nullopt when no whole line is left.
  [[nodiscard]] std::optional<std::string_view> Next() {
    const std::size_t end = data_.find('\n', position_);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = data_.substr(position_, end - position_);
    position_ = end + 1;
    return line;
  }
  [[nodiscard]] std::size_t Position() const { return position_; }
  [[nodiscard]] std::string_view Rest() const { return data_.substr(position_); }

 private:
  std::string_view data_;
  std::size_t position_ = 0;
};

bool IsArgumentCharacter(char c) { return c >= 33 && c <= 126; }

std::optional<Failure> ParseArguments(std::string_view text, std::vector<std::string>& arguments) {
  std::size_t start = 0;
  while (true) {
    const std::size_t space = text.find(' ', start);
    const std::string_view argument = text.substr(start, space == std::string_view::npos ? text.npos : space - start);
    if (argument.empty()) return HeaderFailure(FailureDetail::kStanzaArgument);
    for (const char c : argument) {
      if (!IsArgumentCharacter(c)) return HeaderFailure(FailureDetail::kStanzaArgument);
    }
    arguments.emplace_back(argument);
    if (space == std::string_view::npos) return std::nullopt;
    start = space + 1;
  }
}

// A stanza's opening line was the last one read; reads its body lines.
std::variant<Stanza, HeaderIncomplete, Failure> ParseBody(Lines& lines, std::vector<std::string> arguments) {
  std::string text;
  while (true) {
    const std::optional<std::string_view> line = lines.Next();
    if (!line) {
      // Only the partial line's length can fail already.
      if (lines.Rest().size() > kColumns) return HeaderFailure(FailureDetail::kStanzaBody);
      return HeaderIncomplete{};
    }
    if (line->size() > kColumns) return HeaderFailure(FailureDetail::kStanzaBody);
    text += *line;
    if (line->size() < kColumns) break;
  }
  std::optional<std::vector<std::uint8_t>> body = DecodeBase64Unpadded(text);
  if (!body) return HeaderFailure(FailureDetail::kStanzaBase64);
  return Stanza{std::move(arguments), std::move(*body)};
}

std::variant<ParsedHeader, HeaderIncomplete, Failure> ParseMacLine(std::string_view line, std::size_t macInputSize,
                                                                   std::size_t size) {
  ParsedHeader header;
  constexpr std::size_t kMacBase64Size = 43;
  if (line.size() != kMacPrefix.size() + 1 + kMacBase64Size || line[kMacPrefix.size()] != ' ')
    return HeaderFailure(FailureDetail::kMacLine);
  const std::optional<std::vector<std::uint8_t>> mac = DecodeBase64Unpadded(line.substr(kMacPrefix.size() + 1));
  if (!mac || mac->size() != header.mac.size()) return HeaderFailure(FailureDetail::kMacLine);
  std::copy(mac->begin(), mac->end(), header.mac.begin());
  header.macInputSize = macInputSize;
  header.size = size;
  return header;
}

// Whether `data` can still become the version line (or one of another
// version), so that other data is refused at its first bytes.
std::optional<Failure> CheckFirstLine(std::string_view data) {
  constexpr std::string_view kAgePrefix = "age-encryption.org/";
  const std::size_t end = data.find('\n');
  const std::string_view line = data.substr(0, end);
  const std::size_t compared = std::min(line.size(), kAgePrefix.size());
  if (line.substr(0, compared) != kAgePrefix.substr(0, compared)) return HeaderFailure(FailureDetail::kNotAgeFile);
  if (end == std::string_view::npos) {
    if (line.size() > kVersionLine.size() + 16) return HeaderFailure(FailureDetail::kUnsupportedVersion);
    return std::nullopt;
  }
  if (line != kVersionLine) {
    return HeaderFailure(line.size() < kAgePrefix.size() ? FailureDetail::kNotAgeFile
                                                         : FailureDetail::kUnsupportedVersion);
  }
  return std::nullopt;
}

}  // namespace

std::variant<ParsedHeader, HeaderIncomplete, Failure> ParseHeader(std::string_view data) {
  if (const std::optional<Failure> failure = CheckFirstLine(data)) return *failure;
  Lines lines(data);
  if (!lines.Next()) return HeaderIncomplete{};
  std::vector<Stanza> stanzas;
  while (true) {
    const std::size_t lineStart = lines.Position();
    const std::optional<std::string_view> line = lines.Next();
    if (!line) {
      const std::string_view rest = lines.Rest();
      // A partial line that cannot begin a stanza or the MAC line fails now.
      if (!rest.empty() && rest[0] != '-') return HeaderFailure(FailureDetail::kStanzaLine);
      return HeaderIncomplete{};
    }
    if (line->substr(0, kStanzaPrefix.size()) == kStanzaPrefix) {
      std::vector<std::string> arguments;
      if (const std::optional<Failure> failure = ParseArguments(line->substr(kStanzaPrefix.size()), arguments))
        return *failure;
      std::variant<Stanza, HeaderIncomplete, Failure> stanza = ParseBody(lines, std::move(arguments));
      if (auto* failure = std::get_if<Failure>(&stanza)) return *failure;
      if (std::holds_alternative<HeaderIncomplete>(stanza)) return HeaderIncomplete{};
      stanzas.push_back(std::move(std::get<Stanza>(stanza)));
    } else if (line->substr(0, kMacPrefix.size()) == kMacPrefix) {
      if (stanzas.empty()) return HeaderFailure(FailureDetail::kNoStanzas);
      auto header = ParseMacLine(*line, lineStart + kMacPrefix.size(), lines.Position());
      if (auto* parsed = std::get_if<ParsedHeader>(&header)) parsed->stanzas = std::move(stanzas);
      return header;
    } else {
      return HeaderFailure(FailureDetail::kStanzaLine);
    }
  }
}

std::string MarshalHeaderWithoutMac(std::span<const Stanza> stanzas) {
  std::string text(kVersionLine);
  text += '\n';
  for (const Stanza& stanza : stanzas) {
    text += kStanzaPrefix.substr(0, 2);
    for (const std::string& argument : stanza.arguments) {
      text += ' ';
      text += argument;
    }
    text += '\n';
    const std::string body = EncodeBase64Unpadded(stanza.body);
    // Full lines, then the shorter last one, empty when the body fills its
    // lines exactly.
    for (std::size_t i = 0; i <= body.size(); i += kColumns) {
      text += body.substr(i, kColumns);
      text += '\n';
    }
  }
  text += kMacPrefix;
  return text;
}

std::string MarshalMacLine(const HeaderMac& mac) { return " " + EncodeBase64Unpadded(mac) + "\n"; }

bool ComputeHeaderMac(const FileKey& fileKey, std::string_view macInput, HeaderMac& mac) noexcept {
  primitives::Key macKey;
  const bool done =
      primitives::HkdfSha256(fileKey.bytes, {}, "header", macKey) &&
      primitives::HmacSha256(macKey, {reinterpret_cast<const std::uint8_t*>(macInput.data()), macInput.size()}, mac);
  kernel::WipeMemory(macKey.data(), macKey.size());
  return done;
}

}  // namespace cipherdesk::age
