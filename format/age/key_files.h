#pragma once
// The text files keys travel in, as age-keygen writes them and age reads
// them: one key a line, several a file, lines starting with '#' and blank
// lines skipped, white space around a line ignored.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "format/age/failure.h"
#include "format/age/x25519.h"

namespace cipherdesk::age {

// Every key of the file. A line that is none fails as the key's parsing
// does, with the line's number as the figure; a file without a key fails
// with kKeyFileEmpty.
[[nodiscard]] Result<std::vector<X25519Identity>> ParseIdentityFile(std::string_view text);
[[nodiscard]] Result<std::vector<X25519Recipient>> ParseRecipientsFile(std::string_view text);

// An identity file as age-keygen writes one: when it was made (UTC), the
// recipient in a comment, and the identity. It holds the secret: the caller
// wipes it.
[[nodiscard]] std::string FormatIdentityFile(const X25519Identity& identity, std::time_t created);

}  // namespace cipherdesk::age
