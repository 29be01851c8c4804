/*
 * Runs a writer or a reader over a whole in-memory buffer and returns both the failure, if there
 * was one, and the bytes that had reached the sink by then. Both directions share one feeding loop
 * that cuts the input into pieces of a chosen size, and their sinks append to a string inside the
 * result. The plaintext comes from a fixed recurrence, so equal sizes give equal bytes in each
 * run.
 */
#include "tests/format/age/age_test_support.h"

#include <stdexcept>

namespace cipherdesk::testing {

age::X25519Identity TestIdentity() {
  age::Result<age::X25519Identity> identity = age::X25519Identity::Parse(kTestIdentity);
  if (!identity.Ok()) throw std::runtime_error("the test identity does not parse");
  return identity.Value();
}

std::string Plaintext(std::size_t size) {
  std::string text(size, '\0');
  std::uint32_t state = 0x9E3779B9u;
  for (char& c : text) {
    // Unsigned arithmetic wraps modulo 2^32. The top byte is taken because the low bits of such a
    // generator repeat after short periods.
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return text;
}

namespace {

template <typename Stream>
std::optional<age::Failure> Feed(Stream& stream, const std::string& data, std::size_t piece) {
  // Empty data skips the loop and goes straight to Finish.
  const std::size_t step = piece == 0 ? std::max<std::size_t>(data.size(), 1) : piece;
  for (std::size_t at = 0; at < data.size(); at += step) {
    const std::span<const std::uint8_t> bytes = AsBytes(data).subspan(at, std::min(step, data.size() - at));
    if (std::optional<age::Failure> failure = stream.Write(bytes)) return failure;
  }
  return stream.Finish();
}

age::Sink Collector(std::string& into) {
  return [&into](std::span<const std::uint8_t> bytes) -> std::optional<age::Failure> {
    into.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return std::nullopt;
  };
}

}  // namespace

Encrypted EncryptAll(const std::string& plaintext, std::vector<const age::Recipient*> recipients,
                     age::WriterOptions options, std::size_t piece) {
  Encrypted out;
  age::Writer writer(Collector(out.file), options);
  out.failure = writer.Begin(recipients);
  if (!out.failure) out.failure = Feed(writer, plaintext, piece);
  return out;
}

Decrypted DecryptAll(const std::string& file, std::vector<const age::Identity*> identities, age::ReaderOptions options,
                     std::size_t piece) {
  Decrypted out;
  age::Reader reader(std::move(identities), Collector(out.released), options);
  out.failure = Feed(reader, file, piece);
  return out;
}

}  // namespace cipherdesk::testing
