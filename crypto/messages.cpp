#include "crypto/messages.h"

#include <array>
#include <charconv>
#include <iterator>
#include <string_view>

#include "platform/kernel/codepage950.h"

namespace cipherdesk::messages {
namespace {

// Whether `text` holds no conversion but at most one "%x" (the provider's
// error number) or "%s" (the container's name), which is all that Render
// fills in.
consteval bool FillsAtMostOneBlank(std::string_view text) {
  int blanks = 0;
  for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
    if (at + 1 == text.size() || (text[at + 1] != 'x' && text[at + 1] != 's')) return false;
    ++blanks;
  }
  return blanks <= 1;
}

// A message text, checked as the program is compiled: a text with a stray
// "%" or a second blank does not build.
consteval std::string_view Checked(std::string_view text) {
  if (!FillsAtMostOneBlank(text)) throw "a message text holds a conversion other than one %x or %s";
  return text;
}

// The key container setup's buffer for its messages, terminator included.
constexpr std::size_t kMessageBufferSize = 84;

// The longest prefix of `name` of at most `limit` bytes that does not split a
// double-byte character.
std::size_t WholeCharacterPrefix(const ByteString& name, std::size_t limit) {
  std::size_t kept = 0;
  while (kept < name.size()) {
    const auto lead = static_cast<unsigned char>(name[kept]);
    const std::size_t width = (cp950::IsLeadByte(lead) && kept + 1 < name.size()) ? 2 : 1;
    if (kept + width > limit) break;
    kept += width;
  }
  return kept;
}

// Each message's text, UTF-8. A switch with no default, so that a message
// without a text does not build.
constexpr std::string_view Utf8Text(Id id) {
  switch (id) {
    // Key container setup: the system's texts are English.
    case Id::kSetupContainerFailed:
      return Checked("Error creating key container!\n");
    case Id::kSetupContainerCreated:
      return Checked("Create key container '%s'\n");
    case Id::kSetupSignatureCreating:
      return Checked("Create signature key pair\n");
    case Id::kSetupExchangeCreating:
      return Checked("Create key exchange key pair\n");
    case Id::kSetupSignatureLookup:
      return Checked("Error %x during CryptGetUserKey (1)!\n");
    case Id::kSetupSignatureGenerate:
      return Checked("Error %x during CryptGenKey (1)!\n");
    case Id::kSetupExchangeLookup:
      return Checked("Error %x during CryptGetUserKey (2)!\n");
    case Id::kSetupExchangeGenerate:
      return Checked("Error %x during CryptGenKey (2)!\n");
    // Encryption
    case Id::kEncryptNoHandle:
      return Checked("無法取得 Handle \n");
    case Id::kEncryptGenKey:
      return Checked("Error %x 產生隨機鍵值時發生錯誤！\n");
    case Id::kEncryptGetUserKey:
      return Checked("Error %x 交換鍵值時發生錯誤！\n");
    case Id::kEncryptExportLength:
      return Checked("Error %x 由 blof 取出鍵值時發生錯誤！\n");
    case Id::kEncryptBlobMemory:
      return Checked("記憶體不足！!\n");
    case Id::kEncryptExport:
      return Checked("Error %x 傳回簽名時發生錯誤！\n");
    case Id::kEncryptWriteLength:
      return Checked("無法寫入檔頭！\n");
    case Id::kEncryptWriteBlob:
      return Checked("無法寫入檔頭\n");
    case Id::kEncryptCreateHash:
      return Checked("Error %x 產生 Hash 物件時發生錯誤！\n");
    case Id::kEncryptHashData:
      return Checked("Error %x 無法產生 Hash 值！\n");
    case Id::kEncryptDeriveKey:
      return Checked("Error %x Hash 物件無法傳回鍵值\n");
    case Id::kEncryptChunkMemory:
      return Checked("記憶體不足！\n");
    case Id::kEncryptRead:
      return Checked("無法開啟原始檔！!\n");
    case Id::kEncryptCipher:
      return Checked("Error %x 加密緩衝區資料發生錯誤！\n");
    case Id::kEncryptWrite:
      return Checked("無法寫入目的檔！\n");
    case Id::kEncryptOutputTooSmall:
      return Checked("加密結果超過輸出緩衝區的容量！\n");
    case Id::kEncryptDone:
      return Checked("檔案加密作業完成！\n");
    // Decryption
    case Id::kDecryptNoHandle:
      return Checked("無法取得 handle ！\n");
    case Id::kDecryptReadLength:
      return Checked("無法讀取檔頭！\n");
    case Id::kDecryptBlobMemory:
    case Id::kDecryptBlobTooLong:
      return Checked("記憶體不足！\n");
    case Id::kDecryptReadBlob:
      return Checked("無法讀取檔頭！\n");
    case Id::kDecryptImport:
      return Checked("從 blob 中取得鍵值時發生錯誤！\n");
    case Id::kDecryptCreateHash:
      return Checked("產生 Hash 物件時發生錯誤！\n");
    case Id::kDecryptHashData:
      return Checked("產生 Hash 值時發生錯誤！\n");
    case Id::kDecryptDeriveKey:
      return Checked("取得 Hash 值時發生錯誤！\n");
    case Id::kDecryptChunkMemory:
      return Checked("記憶體不足\n");
    case Id::kDecryptRead:
      return Checked("無法讀取原始檔！\n");
    case Id::kDecryptCipher:
      return Checked("解密時發生錯誤！\n");
    case Id::kDecryptWrite:
      return Checked("無法寫入目的檔！\n");
    case Id::kDecryptOutputTooSmall:
      return Checked("解密結果超過輸出緩衝區的容量！\n");
    case Id::kDecryptDone:
      return Checked("檔案解密作業完成！\n");
    case Id::kCount:
      break;  // not a message
  }
  return {};
}

constexpr std::size_t kCount = static_cast<std::size_t>(Id::kCount);
using Cp950Texts = std::array<ByteString, kCount>;

const Cp950Texts& AllTexts() {
  static const Cp950Texts texts = [] {
    Cp950Texts converted;
    for (std::size_t i = 0; i < kCount; ++i) converted[i] = cp950::Fixed(Utf8Text(static_cast<Id>(i)));
    return converted;
  }();
  return texts;
}

}  // namespace

const ByteString& Text(Id id) { return AllTexts().at(static_cast<std::size_t>(id)); }

ByteString Render(const Message& message) {
  // Code page 950 trail bytes never take the value of '%', so the text can be
  // searched as it stands.
  ByteString text = Text(message.id);
  const std::size_t at = text.find('%');
  if (at == ByteString::npos) return text;
  if (text[at + 1] == 's') {
    // What is left of the setup's message buffer, terminator included, once
    // the text's own characters are in it.
    const std::size_t room = kMessageBufferSize - 1 - (text.size() - 2);
    text.replace(at, 2, message.name, 0, WholeCharacterPrefix(message.name, room));
    return text;
  }
  // The number as printf's "%x" writes it.
  char digits[2 * sizeof(unsigned)];
  const std::to_chars_result written =
      std::to_chars(std::begin(digits), std::end(digits), static_cast<unsigned>(message.error), 16);
  text.replace(at, 2, digits, static_cast<std::size_t>(written.ptr - digits));
  return text;
}

}  // namespace cipherdesk::messages
