#pragma once
// Whole files and descriptors through the writer and the reader. The
// descriptor forms pass the output on as it is made (a pipe then holds the
// authenticated prefix of a file that fails later); the file forms write a
// new file that appears whole or not at all (0600, platform/kernel's atomic
// file), so a failure leaves nothing behind.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/age/failure.h"
#include "format/age/reader.h"
#include "format/age/recipient.h"
#include "format/age/writer.h"

namespace cipherdesk::age {

[[nodiscard]] std::optional<Failure> EncryptStream(int source, int destination,
                                                   std::span<const Recipient* const> recipients,
                                                   WriterOptions options = {});
[[nodiscard]] std::optional<Failure> DecryptStream(int source, int destination, std::vector<const Identity*> identities,
                                                   ReaderOptions options = {});

// `destination` must not exist yet (kOutput, kOpen with EEXIST otherwise).
[[nodiscard]] std::optional<Failure> EncryptFile(const std::string& source, const std::string& destination,
                                                 std::span<const Recipient* const> recipients,
                                                 WriterOptions options = {});
[[nodiscard]] std::optional<Failure> DecryptFile(const std::string& source, const std::string& destination,
                                                 std::vector<const Identity*> identities, ReaderOptions options = {});

}  // namespace cipherdesk::age
