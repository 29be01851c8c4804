// The age header parser and the armor reader on arbitrary bytes. A header
// that parses must be written back byte for byte as it was read (one file,
// one reading); armor that reads must give the same bytes again once written
// and read once more.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "format/age/armor.h"
#include "format/age/header.h"

namespace age = cipherdesk::age;

namespace {

std::optional<std::string> Dearmored(std::string_view text) {
  std::string data;
  age::ArmorDecoder decoder([&data](std::span<const std::uint8_t> bytes) -> std::optional<age::Failure> {
    data.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return std::nullopt;
  });
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (decoder.Write(bytes) || decoder.Finish()) return std::nullopt;
  return data;
}

std::string Armored(const std::string& data) {
  std::string text;
  age::ArmorEncoder encoder([&text](std::span<const std::uint8_t> bytes) -> std::optional<age::Failure> {
    text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return std::nullopt;
  });
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  if (encoder.Write(bytes) || encoder.Finish()) std::abort();
  return text;
}

void CheckHeader(std::string_view data) {
  const auto parsed = age::ParseHeader(data);
  const auto* header = std::get_if<age::ParsedHeader>(&parsed);
  if (header == nullptr) return;
  const std::string written = age::MarshalHeaderWithoutMac(header->stanzas);
  if (written.size() != header->macInputSize || data.substr(0, written.size()) != written) std::abort();
  if (written + age::MarshalMacLine(header->mac) != data.substr(0, header->size)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);
  CheckHeader(data);
  if (const std::optional<std::string> inside = Dearmored(data)) {
    if (Dearmored(Armored(*inside)) != inside) std::abort();
    CheckHeader(*inside);
  }
  return 0;
}
