// Every case of the C2SP CCTV age vectors (tests/vectors/age-cctv) but the
// post-quantum hybrid ones: the reader must end in the class of outcome the
// case expects, and what it released, even from a file that fails part way,
// must hash to the case's payload.

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/age/reader.h"
#include "format/age/scrypt.h"
#include "format/age/x25519.h"
#include "tests/support/temp_home.h"
#include "tests/support/vectors.h"

namespace age = cipherdesk::age;

namespace {

std::filesystem::path CasesDir() { return cipherdesk::testing::VectorsDir() / "age-cctv"; }

// One vector: the fields named at its top, then the bytes for the reader. Identities and
// passphrases may each occur several times; a repeated single field keeps its last value.
struct Case {
  std::string expect;
  std::string payload;  // hex SHA-256 of what may be released
  std::vector<std::string> identities;
  std::vector<std::string> passphrases;
  bool armored = false;
  bool compressed = false;  // the file is zlib-deflated in the case
  std::string file;
};

std::string Inflate(const std::string& data) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw std::runtime_error("zlib cannot start");
  // zlib declares next_in without const, though inflate only reads from it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  int status = Z_OK;
  // Each pass offers a fresh 64 KiB buffer and keeps only the part inflate filled. Input that is
  // cut short ends the loop too: with no progress possible inflate returns Z_BUF_ERROR, not Z_OK.
  while (status == Z_OK) {
    char buffer[1 << 16];
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  // The state is released before the status is checked, so the throw below does not leak it.
  inflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("a compressed case does not inflate");
  return out;
}

Case ReadCase(const std::string& name) {
  const std::string text = cipherdesk::testing::ReadFile(CasesDir() / name);
  Case parsed;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) throw std::runtime_error("no blank line after the fields of " + name);
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // The first empty line ends the fields. Later newlines belong to the file and must not be
    // parsed.
    if (line.empty()) break;
    // "expect: no match" splits into the key "expect" and the value "no match". Keys not listed
    // below are passed over without an error.
    const std::size_t colon = line.find(": ");
    const std::string key = line.substr(0, colon);
    const std::string value = line.substr(colon + 2);
    if (key == "expect") parsed.expect = value;
    if (key == "payload") parsed.payload = value;
    if (key == "identity") parsed.identities.push_back(value);
    if (key == "passphrase") parsed.passphrases.push_back(value);
    if (key == "armored") parsed.armored = value == "yes";
    if (key == "compressed") parsed.compressed = value == "zlib";
  }
  // Taken by offset and not by line, so newlines and zero bytes in a binary file survive.
  parsed.file = text.substr(start);
  if (parsed.compressed) parsed.file = Inflate(parsed.file);
  return parsed;
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(CasesDir())) {
    const std::string name = entry.path().filename().string();
    // OpenSSL 3.0 has no ML-KEM for the hybrid recipient type.
    if (name == "README.md" || name.find("hybrid") != std::string::npos) continue;
    names.push_back(name);
  }
  // A directory is iterated in no specified order; sorting keeps the order of the tests the same
  // between runs.
  std::sort(names.begin(), names.end());
  return names;
}

// Maps a case's words to a failure class, with nullopt for success. An unknown word throws, so
// that a new kind of expectation cannot pass for a success.
std::optional<age::FailureClass> ExpectedClass(const std::string& expect) {
  if (expect == "success") return std::nullopt;
  if (expect == "no match") return age::FailureClass::kNoIdentityMatches;
  if (expect == "HMAC failure") return age::FailureClass::kHeaderMac;
  if (expect == "header failure") return age::FailureClass::kHeader;
  if (expect == "payload failure") return age::FailureClass::kPayload;
  if (expect == "armor failure") return age::FailureClass::kArmor;
  throw std::runtime_error("unknown expectation " + expect);
}

std::string Sha256Hex(const std::string& data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : digest) {
    // High half first: 0xA7 gives "a7". The digits are lower case because the result is compared
    // as text with the case's payload field.
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

struct Outcome {
  std::optional<age::Failure> failure;
  std::string released;
};

// Reads the case's file in pieces of `piece` bytes (0: all at once).
Outcome Decrypt(const Case& c, std::size_t piece) {
  // `owned` keeps the identities alive while the reader works with plain pointers to them. It is
  // declared before the reader and so destroyed after it.
  std::vector<std::unique_ptr<age::Identity>> owned;
  for (const std::string& text : c.identities) {
    age::Result<age::X25519Identity> identity = age::X25519Identity::Parse(text);
    if (!identity.Ok()) throw std::runtime_error("the case's identity does not parse: " + text);
    owned.push_back(std::make_unique<age::X25519Identity>(identity.Value()));
  }
  for (const std::string& passphrase : c.passphrases)
    owned.push_back(std::make_unique<age::ScryptIdentity>(passphrase));
  std::vector<const age::Identity*> identities;
  for (const auto& identity : owned) identities.push_back(identity.get());

  Outcome outcome;
  age::ReaderOptions options;
  // An armored case states its form, so the outcome does not depend on the reader detecting armor
  // in a file that may be malformed.
  options.form = c.armored ? age::InputForm::kArmored : age::InputForm::kDetect;
  age::Reader reader(
      identities,
      [&outcome](std::span<const std::uint8_t> bytes) -> std::optional<age::Failure> {
        outcome.released.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return std::nullopt;
      },
      options);
  const auto* data = reinterpret_cast<const std::uint8_t*>(c.file.data());
  // For an empty file the step would be 0, but then the loop does not run and Finish alone decides
  // the outcome.
  const std::size_t step = piece == 0 ? c.file.size() : piece;
  // Stops at the first failure, and Finish is then not called. What the sink had received by that
  // point stays in `released` for the caller to check.
  for (std::size_t at = 0; at < c.file.size() && !outcome.failure; at += step)
    outcome.failure = reader.Write({data + at, std::min(step, c.file.size() - at)});
  if (!outcome.failure) outcome.failure = reader.Finish();
  return outcome;
}

// The parameter is the name of a file in the vectors directory.
class CctvCase : public ::testing::TestWithParam<std::string> {};

TEST_P(CctvCase, EndsAsExpectedAndReleasesThePayload) {
  const Case c = ReadCase(GetParam());
  const std::optional<age::FailureClass> expected = ExpectedClass(c.expect);
  // Pieces of 13 bytes make the header, armor lines and payload straddle calls to Write; the
  // outcome must be the same as for a single call.
  for (const std::size_t piece : {std::size_t{0}, std::size_t{13}}) {
    SCOPED_TRACE(piece == 0 ? "written at once" : "written 13 bytes at a time");
    const Outcome outcome = Decrypt(c, piece);
    if (expected) {
      // An ASSERT, because the next check dereferences the failure.
      ASSERT_TRUE(outcome.failure.has_value()) << "expected " << c.expect;
      EXPECT_EQ(outcome.failure->failureClass, *expected)
          << "expected " << c.expect << ", got class " << static_cast<int>(outcome.failure->failureClass) << " detail "
          << static_cast<int>(outcome.failure->detail);
    } else {
      // The message dereferences the failure too, but gtest evaluates it only when the check
      // fails, and then there is one.
      EXPECT_FALSE(outcome.failure.has_value()) << "class " << static_cast<int>(outcome.failure->failureClass)
                                                << " detail " << static_cast<int>(outcome.failure->detail);
    }
    // Checked for failing cases as well, since bytes may have been released before the failure.
    if (!c.payload.empty()) {
      EXPECT_EQ(Sha256Hex(outcome.released), c.payload);
    } else {
      EXPECT_EQ(outcome.released, "") << "a case without a payload releases nothing";
    }
  }
}

// CaseNames runs while the tests are being registered, so the vectors must be in place before the
// first test starts. The file name doubles as the test name, for which gtest accepts only letters,
// digits and underscores, without duplicates.
INSTANTIATE_TEST_SUITE_P(Vectors, CctvCase, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
