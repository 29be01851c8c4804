#pragma once
// The command line's forms of the procedures' messages.

#include <optional>
#include <string_view>

#include "crypto/messages.h"
#include "forms.h"

namespace cipherdesk::cli::catalog {

// The procedures' messages on the command line. "{0}" names the source,
// "{1}" the destination, "{2}" is the message's value (the provider's error
// number, or the new container's name). An empty Chinese form is the
// system's own text, exactly, after the name of the file the English form
// names. Texts that the procedures share (one Chinese text for two steps)
// share their English form too.
struct ProcedureForms {
  std::string_view english;
  std::string_view chinese;
};

consteval ProcedureForms Procedure(std::string_view english, std::string_view chinese = {}) {
  const std::optional<unsigned> englishUses = Placeholders(english);
  const std::optional<unsigned> chineseUses = Placeholders(chinese);
  if (!englishUses || !chineseUses || *englishUses > 07 || *chineseUses > 07) {
    throw "a procedure's form takes more than the source, the destination and the value";
  }
  return {english, chinese};
}

// A switch with no default, so that a message without its forms does not
// build.
constexpr ProcedureForms ProcedureEntry(messages::Id id) {
  using messages::Id;
  switch (id) {
    // Key container setup: the system says these in English.
    case Id::kSetupContainerFailed:
      return Procedure("");  // told by KeyStoreRefusal
    case Id::kSetupContainerCreated:
      return Procedure("created key container '{2}'", "已建立金鑰容器「{2}」");
    case Id::kSetupSignatureCreating:
      return Procedure("creating the signature key pair", "正在建立簽章金鑰對");
    case Id::kSetupExchangeCreating:
      return Procedure("creating the key-exchange key pair", "正在建立交換金鑰對");
    case Id::kSetupSignatureLookup:
      return Procedure("error {2} while looking up the signature key pair", "查詢簽章金鑰對時發生錯誤 {2}");
    case Id::kSetupSignatureGenerate:
      return Procedure("error {2} while generating the signature key pair", "產生簽章金鑰對時發生錯誤 {2}");
    case Id::kSetupExchangeLookup:
      return Procedure("error {2} while looking up the key-exchange key pair", "查詢交換金鑰對時發生錯誤 {2}");
    case Id::kSetupExchangeGenerate:
      return Procedure("error {2} while generating the key-exchange key pair", "產生交換金鑰對時發生錯誤 {2}");
    // Encryption
    case Id::kEncryptNoHandle:
      return Procedure("cannot acquire a provider context");
    case Id::kEncryptGenKey:
      return Procedure("error {2} while generating the random session key");
    case Id::kEncryptGetUserKey:
      return Procedure("error {2} while fetching your key-exchange key");
    case Id::kEncryptExportLength:
      return Procedure("error {2} while asking for the length of the key blob");
    case Id::kEncryptBlobMemory:
      return Procedure("out of memory for the key blob");
    case Id::kEncryptExport:
      return Procedure("error {2} while exporting the session key");
    case Id::kEncryptWriteLength:
    case Id::kEncryptWriteBlob:
      return Procedure("{1}: cannot write the key header");
    case Id::kEncryptCreateHash:
      return Procedure("error {2} while creating the hash object");
    case Id::kEncryptHashData:
      return Procedure("error {2} while hashing the password");
    case Id::kEncryptDeriveKey:
      return Procedure("error {2} while deriving the key from the password's hash");
    case Id::kEncryptChunkMemory:
      return Procedure("out of memory");
    case Id::kEncryptRead:
      return Procedure("{0}: nothing could be read (it is empty, or the read failed)");
    case Id::kEncryptCipher:
      return Procedure("error {2} while encrypting the data");
    case Id::kEncryptWrite:
      return Procedure("{1}: cannot write the data");
    case Id::kEncryptOutputTooSmall:
      return Procedure("the encrypted text is larger than the output buffer");
    case Id::kEncryptDone:
      return Procedure("encrypted {0} into {1}");
    // Decryption
    case Id::kDecryptNoHandle:
      return Procedure("cannot acquire a provider context");
    case Id::kDecryptReadLength:
    case Id::kDecryptReadBlob:
      return Procedure("{0}: cannot read the key header");
    case Id::kDecryptBlobMemory:
      return Procedure("{0}: out of memory for the key blob whose length the key header gives");
    case Id::kDecryptBlobTooLong:
      return Procedure(
          "{0}: the key header gives a key blob of more than 1 MiB, longer than any key's: the data is damaged, "
          "or is not key-header data",
          "{0}：檔頭金鑰所給的金鑰區塊長度超過 1 MiB，比任何金鑰都長：資料已損壞，或不是帶檔頭金鑰的資料");
    case Id::kDecryptImport:
      return Procedure(
          "{0}: cannot unwrap the session key of the key header (the data was encrypted for another key "
          "container, or is not key-header data)");
    case Id::kDecryptCreateHash:
      return Procedure("cannot create the hash object");
    case Id::kDecryptHashData:
      return Procedure("cannot hash the password");
    case Id::kDecryptDeriveKey:
      return Procedure("cannot derive the key from the password's hash");
    case Id::kDecryptChunkMemory:
      return Procedure("out of memory");
    case Id::kDecryptRead:
      return Procedure("{0}: no ciphertext could be read (it is empty, or the read failed)");
    case Id::kDecryptCipher:
      return Procedure("decryption failed");
    case Id::kDecryptWrite:
      return Procedure("{1}: cannot write the data");
    case Id::kDecryptOutputTooSmall:
      return Procedure("the decrypted text is larger than the output buffer");
    case Id::kDecryptDone:
      return Procedure("decrypted {0} into {1}");
    case Id::kCount:
      break;  // not a message
  }
  return {};
}

}  // namespace cipherdesk::cli::catalog
