/*
 * Turns bytes into age's armored text and back, piece by piece, so that input may be split
 * anywhere between calls. The encoder gathers bytes into full lines, encodes them and hands the
 * text to its sink in blocks; Finish adds what is left and the end line. The decoder gathers
 * characters into lines and steps from before the armor, through its body, to after it, decoding
 * each body line for its own sink. Both need Finish as the last call, and a failure, their own or
 * the sink's, is returned at once.
 */
#include "format/age/armor.h"

#include "format/age/base64.h"

namespace cipherdesk::age {
namespace {

constexpr std::size_t kColumns = 64;
// 64 columns are 16 groups of 4 characters, so 48 bytes; a multiple of 3, so full lines carry no
// padding.
constexpr std::size_t kBytesPerLine = kColumns / 4 * 3;
// Decoded or encoded bytes are passed on in blocks about this size.
constexpr std::size_t kBlock = 64 * 1024;
// The longest line worth holding: a boundary line and its CR.
constexpr std::size_t kLongestLine = 80;

Failure ArmorFailure(FailureDetail detail) { return Failure{FailureClass::kArmor, detail}; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

bool LooksArmored(std::uint8_t first) noexcept { return first == '-' || IsSpace(static_cast<char>(first)); }

ArmorEncoder::ArmorEncoder(Sink text) : text_(std::move(text)) {}

std::optional<Failure> ArmorEncoder::Write(std::span<const std::uint8_t> data) {
  if (!begun_) {
    lines_.append(kArmorBeginLine).append("\n");
    begun_ = true;
  }
  while (!data.empty()) {
    // With 40 bytes pending and 20 given, 8 complete the line and the other 12 start the next.
    const std::size_t taken = std::min(data.size(), kBytesPerLine - pending_.size());
    pending_.insert(pending_.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(taken));
    data = data.subspan(taken);
    if (pending_.size() == kBytesPerLine) {
      lines_.append(EncodeBase64Padded(pending_)).append("\n");
      pending_.clear();
      if (lines_.size() >= kBlock) {
        if (std::optional<Failure> failure = Flush()) return failure;
      }
    }
  }
  return std::nullopt;
}

std::optional<Failure> ArmorEncoder::Finish() {
  // An empty write still puts out the begin line, so empty data becomes the two boundary lines
  // alone.
  if (std::optional<Failure> failure = Write({})) return failure;
  if (!pending_.empty()) lines_.append(EncodeBase64Padded(pending_)).append("\n");
  pending_.clear();
  lines_.append(kArmorEndLine).append("\n");
  return Flush();
}

std::optional<Failure> ArmorEncoder::Flush() {
  std::optional<Failure> failure = text_(AsBytes(lines_));
  lines_.clear();
  return failure;
}

ArmorDecoder::ArmorDecoder(Sink data) : data_(std::move(data)) {}

std::optional<Failure> ArmorDecoder::Write(std::span<const std::uint8_t> text) {
  const std::string_view chars(reinterpret_cast<const char*>(text.data()), text.size());
  for (std::size_t i = 0; i < chars.size();) {
    // Only at the start of a line: white space inside a begun line stays and fails the comparison.
    // In the body nothing is skipped, so a blank line reaches TakeBodyLine and is refused.
    if (state_ != State::kBody && line_.empty()) {
      // White space before the begin line and after the end line is skipped.
      while (i < chars.size() && IsSpace(chars[i])) ++i;
      if (i == chars.size()) break;
      if (state_ == State::kAfter) return ArmorFailure(FailureDetail::kArmorTrailingData);
    }
    const std::size_t end = chars.find('\n', i);
    const std::size_t stop = end == std::string_view::npos ? chars.size() : end;
    line_.append(chars.substr(i, stop - i));
    // Checked before the newline is found, so at most 80 characters are carried over to the next
    // call.
    if (line_.size() > kLongestLine)
      return ArmorFailure(state_ == State::kBefore ? FailureDetail::kArmorBeginLine : FailureDetail::kArmorLine);
    if (end == std::string_view::npos) break;
    i = end + 1;
    std::string line;
    line.swap(line_);
    if (std::optional<Failure> failure = TakeLine(line)) return failure;
  }
  if (decoded_.size() >= kBlock) return Flush();
  return std::nullopt;
}

std::optional<Failure> ArmorDecoder::Finish() {
  if (!line_.empty()) {
    std::string line;
    line.swap(line_);
    if (std::optional<Failure> failure = TakeLine(line)) return failure;
  }
  if (state_ == State::kBefore) return ArmorFailure(FailureDetail::kArmorBeginLine);
  if (state_ == State::kBody) return ArmorFailure(FailureDetail::kArmorEndLine);
  return Flush();
}

std::optional<Failure> ArmorDecoder::TakeLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  switch (state_) {
    case State::kBefore:
      if (line != kArmorBeginLine) return ArmorFailure(FailureDetail::kArmorBeginLine);
      state_ = State::kBody;
      return std::nullopt;
    case State::kBody:
      if (line == kArmorEndLine) {
        state_ = State::kAfter;
        return Flush();
      }
      if (lastLineSeen_) return ArmorFailure(FailureDetail::kArmorEndLine);
      return TakeBodyLine(line);
    case State::kAfter:
      break;
  }
  return ArmorFailure(FailureDetail::kArmorTrailingData);
}

std::optional<Failure> ArmorDecoder::TakeBodyLine(std::string_view line) {
  if (line.empty() || line.size() > kColumns) return ArmorFailure(FailureDetail::kArmorLine);
  for (std::size_t i = 0; i < line.size(); ++i) {
    // '=' only as the padding of the line's last group.
    const bool padding = line[i] == '=' && i + 2 >= line.size();
    if (!IsBase64Character(line[i]) && !padding) return ArmorFailure(FailureDetail::kArmorLine);
  }
  const std::size_t size = decoded_.size();
  // Room for the most the line can give, 48 bytes for 64 characters; cut back below to what was
  // written.
  decoded_.resize(size + line.size() / 4 * 3);
  const std::optional<std::size_t> written = DecodeBase64Padded(line, decoded_.data() + size);
  if (!written) return ArmorFailure(FailureDetail::kArmorBase64);
  decoded_.resize(size + *written);
  // Length alone does not tell the last line: 47 bytes also fill 64 columns, ending in one "=".
  lastLineSeen_ = line.size() < kColumns || line.back() == '=';
  return std::nullopt;
}

std::optional<Failure> ArmorDecoder::Flush() {
  if (decoded_.empty()) return std::nullopt;
  std::optional<Failure> failure = data_(decoded_);
  decoded_.clear();
  return failure;
}

}  // namespace cipherdesk::age
