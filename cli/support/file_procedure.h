#pragma once
// The run the two file commands share: the destination checked, the data's
// form judged, the password read, then the procedure under a progress line.
// An empty source is data too, both ways. A decryption makes no keys, its
// plaintext is looked at for sense (sense/plaintext_check.h), and where the
// key-header data's keystream rule is in doubt and the file can be read
// again, the other rule is tried before the output is put in place.

#include <string>

#include "cli/commands/commands.h"

namespace cipherdesk::cli {

enum class FileDirection { kEncrypt, kDecrypt };

[[nodiscard]] int RunFileProcedure(FileDirection direction, const std::string& source, const std::string& destination,
                                   const CommandOptions& options);

}  // namespace cipherdesk::cli
