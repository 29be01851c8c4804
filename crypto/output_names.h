#pragma once
// Where a file of a run over files goes (the desktop's, the command line's
// encrypt-files and decrypt-files): encryption writes F.EnCrypt next to F,
// decryption of X.EnCrypt writes X, and decryption of a file without that
// suffix (one renamed, found by its content) writes F.DeCrypt, the window's
// name for a restored file. Names are the file system's own (UTF-8).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cipherdesk {

// The suffixes of the window's outputs: an encrypted file, and a restored
// one whose name did not end in the first.
inline constexpr std::string_view kEncryptedSuffix = ".EnCrypt";
inline constexpr std::string_view kDecryptedSuffix = ".DeCrypt";

enum class FileAction { kEncrypt, kDecrypt };

[[nodiscard]] std::string OutputName(FileAction action, const std::string& path);

// Whether the file name at the end of `path` ends in ".EnCrypt", in any case,
// after at least one character of its own.
[[nodiscard]] bool HasEncryptedSuffix(const std::string& path);

// The first of "NAME (2).EXT", "NAME (3).EXT", ... (the number before the
// file name's last extension, or at its end when it has none) that `taken`
// says is free; nothing when none of the first thousand is.
[[nodiscard]] std::optional<std::string> FreeName(const std::string& path,
                                                  const std::function<bool(const std::string&)>& taken);

}  // namespace cipherdesk
