#include "platform/kernel/codepage950.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace cipherdesk::cp950 {
namespace {

// ICU's table for code page 950 as Windows 2000 itself mapped it (the plain
// "windows-950" alias is ambiguous in ICU and resolves to this one).
constexpr const char* kCodePage950 = "windows-950-2000";

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// The converters ship with ICU's data; without them nothing the program shows
// or stores could be right, so that is not a condition to carry on from.
[[nodiscard]] Converter Open(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &status));
  if (U_FAILURE(status) || !converter) {
    std::fprintf(stderr, "cipherdesk: ICU converter %s is not available: %s\n", name, u_errorName(status));
    std::abort();
  }
  return converter;
}

// Turns all of `input` from `from`'s charset into `to`'s through a UTF-16
// pivot. `capacity` is a first guess at the output's size; it grows if need
// be. Returns the ICU status of the conversion: a failure means a callback
// set to stop did so.
[[nodiscard]] UErrorCode Convert(UConverter* to, UConverter* from, std::string_view input, std::size_t capacity,
                                 std::string& output) {
  std::array<UChar, 1024> pivot{};
  UChar* pivotSource = pivot.data();
  UChar* pivotTarget = pivot.data();
  const char* source = input.data();
  const char* const sourceLimit = input.data() + input.size();
  output.assign(capacity + 16, '\0');
  std::size_t written = 0;
  UBool reset = true;
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    char* target = output.data() + written;
    ucnv_convertEx(to, from, &target, output.data() + output.size(), &source, sourceLimit, pivot.data(), &pivotSource,
                   &pivotTarget, pivot.data() + pivot.size(), reset,
                   /*flush=*/true, &status);
    written = static_cast<std::size_t>(target - output.data());
    if (status != U_BUFFER_OVERFLOW_ERROR) {
      output.resize(written);
      return status;
    }
    reset = false;  // go on from where the full buffer stopped it
    output.resize(output.size() * 2);
  }
}

// Stops at every character that has no mapping. ICU's own stopping callback
// lets "default ignorable" characters (a soft hyphen, a zero-width space)
// vanish without a word, which would store another text than was given.
extern "C" void StopAtAnyUnmappable(const void* /*context*/, UConverterFromUnicodeArgs* /*args*/,
                                    const UChar* /*units*/, int32_t /*length*/, UChar32 /*codePoint*/,
                                    UConverterCallbackReason /*reason*/, UErrorCode* /*status*/) {
  // The status that ICU set for the character stays as it is: a failure.
}

// The character that the code page 950 side refused, as UTF-8.
[[nodiscard]] std::string RefusedCharacter(UConverter* codePage) {
  std::array<UChar, 8> units{};
  auto length = static_cast<std::int8_t>(units.size());
  UErrorCode status = U_ZERO_ERROR;
  ucnv_getInvalidUChars(codePage, units.data(), &length, &status);
  if (U_FAILURE(status)) return {};
  std::array<char, 32> utf8{};
  std::int32_t utf8Length = 0;
  u_strToUTF8(utf8.data(), static_cast<std::int32_t>(utf8.size()), &utf8Length, units.data(), length, &status);
  if (U_FAILURE(status)) return {};
  return std::string(utf8.data(), static_cast<std::size_t>(utf8Length));
}

}  // namespace

std::string ToUtf8(const std::string& bytes) {
  Converter codePage = Open(kCodePage950);
  Converter utf8 = Open("UTF-8");
  // Bytes without a mapping become U+FFFD (ICU's substitution when decoding):
  // an undecodable lead byte is replaced alone, so the ASCII byte after it
  // still shows.
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(codePage.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
  std::string text;
  // A byte gives at most three bytes of UTF-8 (U+FFFD, or a character of two
  // bytes that lies in the BMP).
  if (U_SUCCESS(status)) status = Convert(utf8.get(), codePage.get(), bytes, bytes.size() * 3, text);
  if (U_FAILURE(status)) {
    std::fprintf(stderr, "cipherdesk: decoding code page 950 failed: %s\n", u_errorName(status));
    std::abort();
  }
  return text;
}

std::optional<std::string> ToUtf8Exactly(const std::string& bytes) {
  Converter codePage = Open(kCodePage950);
  Converter utf8 = Open("UTF-8");
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(codePage.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string text;
  status = Convert(utf8.get(), codePage.get(), bytes, bytes.size() * 3, text);
  if (U_FAILURE(status)) return std::nullopt;
  return text;
}

std::optional<std::string> FromUtf8(std::string_view utf8Text, std::string* badCharacter) {
  if (badCharacter != nullptr) badCharacter->clear();
  Converter utf8 = Open("UTF-8");
  Converter codePage = Open(kCodePage950);
  // Stop at anything that would not come back as written: malformed UTF-8,
  // and characters that code page 950 holds only through a best-fit
  // look-alike (fallbacks stay off) or not at all.
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(utf8.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(codePage.get(), StopAtAnyUnmappable, nullptr, nullptr, nullptr, &status);
  ucnv_setFallback(codePage.get(), false);
  if (U_FAILURE(status)) return std::nullopt;
  std::string bytes;
  // Code page 950 never needs more bytes than UTF-8 for the same character.
  status = Convert(codePage.get(), utf8.get(), utf8Text, utf8Text.size(), bytes);
  if (U_SUCCESS(status)) return bytes;
  if (status == U_INVALID_CHAR_FOUND && badCharacter != nullptr) {
    *badCharacter = RefusedCharacter(codePage.get());
  }
  return std::nullopt;
}

std::string Fixed(std::string_view utf8Text) {
  std::string badCharacter;
  std::optional<std::string> bytes = FromUtf8(utf8Text, &badCharacter);
  if (!bytes) {
    std::fprintf(stderr, "cipherdesk: fixed text \"%.*s\" has no code page 950 form (at \"%s\")\n",
                 static_cast<int>(utf8Text.size()), utf8Text.data(), badCharacter.c_str());
    std::abort();
  }
  return *std::move(bytes);
}

}  // namespace cipherdesk::cp950
