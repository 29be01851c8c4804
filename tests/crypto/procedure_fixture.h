#pragma once
// The fixture of the procedure tests: a fresh home and key store, a message
// box that records, and every seam disarmed again after the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crypto/cipher_procedures.h"
#include "tests/crypto/seams.h"
#include "tests/support/key_container.h"
#include "tests/support/recording_message_box.h"
#include "tests/support/temp_home.h"

namespace cipherdesk::testing {

// N (little-endian) and the SIMPLEBLOB header: RC4 session key, wrapped
// under an RSA key-exchange key.
inline const std::string kKeyHeaderStart =
    kBlobLengthBytes + std::string{"\x01\x02\x00\x00\x01\x68\x00\x00\x00\xA4\x00\x00", 12};

// `size` bytes of arbitrary content without zero bytes, so that the same data
// serves the file variants and the NUL-terminated string variants.
[[nodiscard]] std::string SampleText(std::size_t size, unsigned seed = 1);

// The names in `folder`, sorted: to see that a failed run made nothing, not
// even a temporary file.
[[nodiscard]] std::vector<std::string> FilesIn(const std::filesystem::path& folder);

class ProcedureTest : public ::testing::Test {
 protected:
  void TearDown() override { DisarmAllSeams(); }

  // Both key pairs of the default container, from the key cache; `variant`
  // picks another user's keys.
  void PlantKeyContainer(unsigned variant = 0) const;

  [[nodiscard]] std::filesystem::path PathOf(const std::string& name) const { return home_.Root() / name; }
  [[nodiscard]] std::filesystem::path ContainerFolder() const { return home_.KeyStore() / LoginName(); }
  [[nodiscard]] std::filesystem::path ExchangePem() const { return ContainerFolder() / "exchange.pem"; }
  [[nodiscard]] std::filesystem::path SignaturePem() const { return ContainerFolder() / "signature.pem"; }
  // Whether anything of the key store was made in this home.
  [[nodiscard]] bool StoreTouched() const { return std::filesystem::exists(home_.DataHome() / "cipherdesk"); }

  // Empties the record of what was shown so far.
  void ForgetMessages() {
    box_.ids.clear();
    box_.messages.clear();
    box_.raw.clear();
  }

  TempHome home_;
  RecordingMessageBox box_;
  CipherProcedures procedures_{box_};
};

}  // namespace cipherdesk::testing
