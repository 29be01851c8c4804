#pragma once
// The run the two file commands share: the destination checked, the data's
// form judged, the password read, then the procedure under a progress line.

#include <string>

#include "cli/commands.h"
#include "crypto/cipher_procedures.h"

namespace cipherdesk::cli {

using FileProcedure = bool (CipherProcedures::*)(const char*, const char*, const char*);

struct FileCommand {
  FileProcedure procedure;
  bool encrypting;
};

[[nodiscard]] int RunFileProcedure(const FileCommand& command, const std::string& source,
                                   const std::string& destination, const CommandOptions& options);

}  // namespace cipherdesk::cli
