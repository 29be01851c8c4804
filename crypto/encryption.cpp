// Encryption: a source becomes encrypted data (a key header or a password
// key, then RC4 ciphertext in 1000-byte chunks) in a destination.

#include <cstring>

#include "crypto/buffer_allocation.h"
#include "crypto/cipher_procedures.h"
#include "crypto/messages.h"
#include "crypto/procedure_state.h"
#include "crypto/procedure_streams.h"
#include "platform/cryptoapi/cryptoapi.h"
#include "text/hex_codec.h"

namespace cipherdesk {

using messages::Id;

void CipherProcedures::RunEncryption(ProcedureState& s, const char* password, const ProcedureChoices& choices,
                                     const std::function<bool()>& complete) {
  if (choices.setUpKeys) InitUser();

  if (!AcquireProcedureContext(s, password, choices)) {
    Show({Id::kEncryptNoHandle});
    return;
  }

  if (password == nullptr) {
    if (!CryptGenKey(s.provider, CALG_RC4, CRYPT_EXPORTABLE, &s.sessionKey)) {
      Show({Id::kEncryptGenKey, GetLastError()});
      return;
    }
    // A recipient's key wraps the session key in place of the user's own.
    const bool exchangeKey = choices.recipient.empty()
                                 ? CryptGetUserKey(s.provider, AT_KEYEXCHANGE, &s.exchangeKey)
                                 : CryptImportKey(s.provider, choices.recipient.data(),
                                                  static_cast<DWORD>(choices.recipient.size()), 0, 0, &s.exchangeKey);
    if (!exchangeKey) {
      Show({Id::kEncryptGetUserKey, GetLastError()});
      return;
    }
    if (!CryptExportKey(s.sessionKey, s.exchangeKey, SIMPLEBLOB, 0, nullptr, &s.keyBlobLength)) {
      Show({Id::kEncryptExportLength, GetLastError()});
      return;
    }
    s.keyBlob = AllocateBuffer(s.keyBlobLength);
    if (!s.keyBlob) {
      Show({Id::kEncryptBlobMemory});
      return;
    }
    if (!CryptExportKey(s.sessionKey, s.exchangeKey, SIMPLEBLOB, 0, s.keyBlob.get(), &s.keyBlobLength)) {
      Show({Id::kEncryptExport, GetLastError()});
      return;
    }
    CryptDestroyKey(s.exchangeKey);
    s.exchangeKey = 0;

    const BYTE length[4] = {static_cast<BYTE>(s.keyBlobLength), static_cast<BYTE>(s.keyBlobLength >> 8),
                            static_cast<BYTE>(s.keyBlobLength >> 16), static_cast<BYTE>(s.keyBlobLength >> 24)};
    // Each header write is passed on at once: a file that refuses it must be
    // reported at this step, not at a later chunk behind the write buffer.
    if (s.destination->Write(length, sizeof length) == 0 || !s.destination->WriteOut()) {
      Show({Id::kEncryptWriteLength});
      return;
    }
    if (s.destination->Write(s.keyBlob.get(), static_cast<std::int32_t>(s.keyBlobLength)) == 0 ||
        !s.destination->WriteOut()) {
      Show({Id::kEncryptWriteBlob});
      return;
    }
  } else {
    if (!CryptCreateHash(s.provider, CALG_MD5, 0, 0, &s.hash)) {
      Show({Id::kEncryptCreateHash, GetLastError()});
      return;
    }
    if (!CryptHashData(s.hash, reinterpret_cast<const BYTE*>(password), static_cast<DWORD>(std::strlen(password)), 0)) {
      Show({Id::kEncryptHashData, GetLastError()});
      return;
    }
    if (!CryptDeriveKey(s.provider, CALG_RC4, s.hash, 0, &s.sessionKey)) {
      Show({Id::kEncryptDeriveKey, GetLastError()});
      return;
    }
    CryptDestroyHash(s.hash);
    s.hash = 0;
  }

  s.chunk = AllocateBuffer(kChunkSize);
  if (!s.chunk) {
    Show({Id::kEncryptChunkMemory});
    return;
  }

  // An empty source ends the data here where the caller allows it: the key
  // header alone, or nothing at all in the password mode.
  if (!choices.emptySource || s.source->Position() < s.source->Size()) {
    do {
      DWORD n = static_cast<DWORD>(s.source->Read(s.chunk.get(), kChunkSize));
      if (n == 0) {
        Show({Id::kEncryptRead});
        return;
      }
      if (!CryptEncrypt(s.sessionKey, 0, TRUE, 0, s.chunk.get(), &n, kChunkSize)) {
        Show({Id::kEncryptCipher, GetLastError()});
        return;
      }
      if (s.destination->Write(s.chunk.get(), static_cast<std::int32_t>(n)) == 0) {
        Show({Id::kEncryptWrite});
        return;
      }
    } while (s.source->Position() < s.source->Size());
  }

  if (!complete()) return;
  s.result = true;
  Show({Id::kEncryptDone});
}

bool CipherProcedures::FileEncrypt(const char* sourcePath, const char* destinationPath, const char* password) {
  ProcedureState s;
  TFileStream& file = MakeFileStreams(s, sourcePath, destinationPath);

  RunEncryption(s, password, choices_, [&] {
    // Buffered bytes, the disk sync and the rename into the destination's
    // place: nothing is reported done that is not on disk, and a run that
    // fails earlier leaves the destination as it was.
    if (file.Commit()) return true;
    Show({Id::kEncryptWrite});
    return false;
  });

  s.CleanUp();
  return s.result;
}

bool CipherProcedures::StringEncrypt(const char* text, std::span<char> output, const char* password) {
  ProcedureState s;
  TStringStream& encrypted = MakeStringStreams(s, TextOf(text));

  RunEncryption(s, password, choices_, [&] {
    const ByteString hex = BytesToHex(encrypted.DataString());
    if (hex.size() >= output.size()) {
      Show({Id::kEncryptOutputTooSmall});
      return false;
    }
    std::memcpy(output.data(), hex.c_str(), hex.size() + 1);
    return true;
  });

  s.CleanUp();
  return s.result;
}

bool CipherProcedures::EncryptStreams(std::unique_ptr<TStream> source, std::unique_ptr<TStream> destination,
                                      const char* password, const ProcedureChoices& choices,
                                      const std::function<bool()>& complete) {
  ProcedureState s;
  TakeStreams(s, std::move(source), std::move(destination));

  RunEncryption(s, password, choices, complete);

  s.CleanUp();
  return s.result;
}

}  // namespace cipherdesk
