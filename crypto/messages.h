#pragma once
// The procedures' messages. A procedure says which message it means by its
// id and the value that fills its one blank; each surface renders that in
// its own words: the window as the system's exact bytes (Render), the
// command line from its catalog. The system's texts are written here as
// UTF-8 and handed out as code page 950 bytes; "%x" is filled with the
// provider's last error number, "%s" with the key container's name.

#include <cstddef>
#include <utility>

#include "platform/kernel/last_error.h"
#include "platform/toolkit/byte_string.h"

namespace cipherdesk::messages {

enum class Id : std::size_t {
  // Key container setup
  kSetupContainerFailed,
  kSetupContainerCreated,
  kSetupSignatureCreating,
  kSetupExchangeCreating,
  kSetupSignatureLookup,
  kSetupSignatureGenerate,
  kSetupExchangeLookup,
  kSetupExchangeGenerate,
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
  // The key header gives a length no key blob has: the window says what it
  // says for a blob it cannot allocate, the command line says which it is.
  kDecryptBlobTooLong,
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

// One message as a procedure shows it: the id and what fills its blank.
struct Message {
  Message(Id what, DWORD errorNumber = 0) : id(what), error(errorNumber) {}  // NOLINT: shown as {id, error}
  Message(Id what, ByteString containerName) : id(what), name(std::move(containerName)) {}

  Id id;
  DWORD error = 0;  // "%x": the last error number read right after the failed call
  ByteString name;  // "%s": the new key container's name
};

// The system's text of `id` as code page 950 bytes, its blank unfilled.
[[nodiscard]] const ByteString& Text(Id id);

// The message as the system shows it, byte for byte: "%x" as printf's "%x"
// writes the number, "%s" the name cut to what the setup's 84-byte message
// buffer holds: a long name is cut, on a whole character, rather than
// written past it.
[[nodiscard]] ByteString Render(const Message& message);

}  // namespace cipherdesk::messages
