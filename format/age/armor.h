#pragma once
// age's ASCII armor: the strict PEM of RFC 7468 with the label
// "AGE ENCRYPTED FILE", padded base64 in lines of 64 columns, only the last
// one shorter, and nothing else between the two boundary lines. A reader
// takes LF or CRLF line ends and white space before and after the armor, and
// nothing else that strays from it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/age/failure.h"
#include "format/age/sink.h"

namespace cipherdesk::age {

inline constexpr std::string_view kArmorBeginLine = "-----BEGIN AGE ENCRYPTED FILE-----";
inline constexpr std::string_view kArmorEndLine = "-----END AGE ENCRYPTED FILE-----";

// Whether a file whose first byte is `first` is to be read as armor: it
// begins with the boundary line or with the white space allowed before it.
[[nodiscard]] bool LooksArmored(std::uint8_t first) noexcept;

class ArmorEncoder {
 public:
  explicit ArmorEncoder(Sink text);
  [[nodiscard]] std::optional<Failure> Write(std::span<const std::uint8_t> data);
  // The last line and the end line, with its newline.
  [[nodiscard]] std::optional<Failure> Finish();

 private:
  [[nodiscard]] std::optional<Failure> Flush();
  Sink text_;
  std::vector<std::uint8_t> pending_;  // fewer bytes than one line holds
  std::string lines_;                  // encoded, not yet passed on
  bool begun_ = false;
};

class ArmorDecoder {
 public:
  explicit ArmorDecoder(Sink data);
  [[nodiscard]] std::optional<Failure> Write(std::span<const std::uint8_t> text);
  // The end of the text: a last line without its newline is taken.
  [[nodiscard]] std::optional<Failure> Finish();

 private:
  enum class State { kBefore, kBody, kAfter };
  [[nodiscard]] std::optional<Failure> TakeLine(std::string_view line);
  [[nodiscard]] std::optional<Failure> TakeBodyLine(std::string_view line);
  [[nodiscard]] std::optional<Failure> Flush();
  Sink data_;
  State state_ = State::kBefore;
  std::string line_;                   // the line being read
  bool lastLineSeen_ = false;          // a short or padded line: the end line must follow
  std::vector<std::uint8_t> decoded_;  // not yet passed on
};

}  // namespace cipherdesk::age
