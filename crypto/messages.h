#pragma once
// The procedures' message texts. They are written here as UTF-8 and handed out
// as the code page 950 bytes that the message box shows; texts with "%x" are
// formats for the provider's last error number.

#include <cstddef>

#include "platform/kernel/last_error.h"
#include "platform/toolkit/byte_string.h"

namespace cipherdesk::messages {

enum class Id : std::size_t {
  // Encryption
  kEncryptNoHandle,
  kEncryptGenKey,
  kEncryptGetUserKey,
  kEncryptExportLength,
  kEncryptBlobMemory,
  kEncryptExport,
  kEncryptWriteLength,
  kEncryptWriteBlob,
  kEncryptCreateHash,
  kEncryptHashData,
  kEncryptDeriveKey,
  kEncryptChunkMemory,
  kEncryptRead,
  kEncryptCipher,
  kEncryptWrite,
  kEncryptOutputTooSmall,
  kEncryptDone,
  // Decryption
  kDecryptNoHandle,
  kDecryptReadLength,
  kDecryptBlobMemory,
  kDecryptReadBlob,
  kDecryptImport,
  kDecryptCreateHash,
  kDecryptHashData,
  kDecryptDeriveKey,
  kDecryptChunkMemory,
  kDecryptRead,
  kDecryptCipher,
  kDecryptWrite,
  kDecryptOutputTooSmall,
  kDecryptDone,
  kCount
};

// The text as code page 950 bytes.
[[nodiscard]] const ByteString& Text(Id id);

// The text with its "%x" replaced by `error` in lower-case hexadecimal, as
// printf writes it; a text without "%x" as it stands.
[[nodiscard]] ByteString Render(Id id, DWORD error);

}  // namespace cipherdesk::messages
