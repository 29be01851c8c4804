// Decryption: encrypted data (a key header or a password key, then RC4
// ciphertext in 1000-byte chunks) becomes the plaintext in a destination.

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "crypto/buffer_allocation.h"
#include "crypto/cipher_procedures.h"
#include "crypto/messages.h"
#include "crypto/procedure_state.h"
#include "crypto/procedure_streams.h"
#include "platform/cryptoapi/cryptoapi.h"
#include "text/hex_codec.h"

namespace cipherdesk {
namespace {

// The key header's length comes from the data itself. No key blob comes near
// this size (a 16384-bit key gives 2060 bytes), so a larger length is refused
// as an allocation that cannot be satisfied rather than reserving up to 4 GiB
// on the word of a damaged or foreign file.
constexpr DWORD kLargestKeyBlob = 1u << 20;

}  // namespace

using messages::Id;

void CipherProcedures::RunDecryption(ProcedureState& s, const char* password, const ProcedureChoices& choices,
                                     const std::function<bool()>& complete) {
  if (choices.setUpKeys) InitUser();

  if (!AcquireProcedureContext(s, password, choices)) {
    Show({Id::kDecryptNoHandle});
    return;
  }

  if (password == nullptr) {
    // Fewer than four bytes leave the high-order bytes of the length zero.
    BYTE length[4] = {0, 0, 0, 0};
    if (s.source->Read(length, sizeof length) == 0) {
      Show({Id::kDecryptReadLength});
      return;
    }
    s.keyBlobLength = DWORD{length[0]} | DWORD{length[1]} << 8 | DWORD{length[2]} << 16 | DWORD{length[3]} << 24;
    if (s.keyBlobLength > kLargestKeyBlob) {
      Show({Id::kDecryptBlobTooLong});
      return;
    }
    // Zeroed, so that a blob read short hands the import known bytes.
    s.keyBlob = AllocateBuffer(s.keyBlobLength);
    if (!s.keyBlob) {
      Show({Id::kDecryptBlobMemory});
      return;
    }
    if (s.source->Read(s.keyBlob.get(), static_cast<std::int32_t>(s.keyBlobLength)) == 0) {
      Show({Id::kDecryptReadBlob});
      return;
    }
    if (!CryptImportKey(s.provider, s.keyBlob.get(), s.keyBlobLength, 0, 0, &s.sessionKey)) {
      Show({Id::kDecryptImport});
      return;
    }
  } else {
    if (!CryptCreateHash(s.provider, CALG_MD5, 0, 0, &s.hash)) {
      Show({Id::kDecryptCreateHash});
      return;
    }
    if (!CryptHashData(s.hash, reinterpret_cast<const BYTE*>(password), static_cast<DWORD>(std::strlen(password)), 0)) {
      Show({Id::kDecryptHashData});
      return;
    }
    if (!CryptDeriveKey(s.provider, CALG_RC4, s.hash, 0, &s.sessionKey)) {
      Show({Id::kDecryptDeriveKey});
      return;
    }
    CryptDestroyHash(s.hash);
    s.hash = 0;
  }

  s.chunk = AllocateBuffer(kChunkSize);
  if (!s.chunk) {
    Show({Id::kDecryptChunkMemory});
    return;
  }

  // An empty ciphertext where the caller allows it: an empty plaintext.
  if (!choices.emptySource || s.source->Position() < s.source->Size()) {
    do {
      DWORD n = static_cast<DWORD>(s.source->Read(s.chunk.get(), kChunkSize));
      if (n == 0) {
        Show({Id::kDecryptRead});
        return;
      }
      if (!CryptDecrypt(s.sessionKey, 0, TRUE, 0, s.chunk.get(), &n)) {
        Show({Id::kDecryptCipher});
        return;
      }
      if (s.destination->Write(s.chunk.get(), static_cast<std::int32_t>(n)) == 0) {
        Show({Id::kDecryptWrite});
        return;
      }
    } while (s.source->Position() < s.source->Size());
  }

  if (!complete()) return;
  s.result = true;
  Show({Id::kDecryptDone});
}

bool CipherProcedures::FileDecrypt(const char* sourcePath, const char* destinationPath, const char* password) {
  ProcedureState s;
  TFileStream& file = MakeFileStreams(s, sourcePath, destinationPath);

  RunDecryption(s, password, choices_, [&] {
    // Only a complete plaintext, on disk, replaces the destination.
    if (file.Commit()) return true;
    Show({Id::kDecryptWrite});
    return false;
  });

  s.CleanUp();
  return s.result;
}

bool CipherProcedures::StringDecrypt(const char* hexText, std::span<char> output, const char* password) {
  // Converted first, so a text that is not hex raises before anything else is
  // made; the bytes become the source stream's own.
  ByteString data = HexToBytes(hexText != nullptr ? std::string_view(hexText) : std::string_view());
  ProcedureState s;
  TStringStream& decrypted = MakeStringStreams(s, std::move(data));

  RunDecryption(s, password, choices_, [&] {
    const ByteString& plain = decrypted.DataString();
    const std::size_t length = std::min(plain.find('\0'), plain.size());
    if (length >= output.size()) {
      Show({Id::kDecryptOutputTooSmall});
      return false;
    }
    std::memcpy(output.data(), plain.data(), length);
    output[length] = '\0';
    return true;
  });

  s.CleanUp();
  return s.result;
}

bool CipherProcedures::DecryptStreams(std::unique_ptr<TStream> source, std::unique_ptr<TStream> destination,
                                      const char* password, const ProcedureChoices& choices,
                                      const std::function<bool()>& complete) {
  ProcedureState s;
  TakeStreams(s, std::move(source), std::move(destination));

  RunDecryption(s, password, choices, complete);

  s.CleanUp();
  return s.result;
}

}  // namespace cipherdesk
