#include "crypto/messages.h"

#include <array>
#include <charconv>
#include <iterator>
#include <string_view>

#include "platform/kernel/codepage950.h"

namespace cipherdesk::messages {
namespace {

// Whether `text` holds no conversion but at most one "%x", the provider's
// error number, which is all that Render fills in.
consteval bool FillsAtMostTheErrorNumber(std::string_view text) {
  int numbers = 0;
  for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
    if (at + 1 == text.size() || text[at + 1] != 'x') return false;
    ++numbers;
  }
  return numbers <= 1;
}

// A message text, checked as the program is compiled: a text with a stray
// "%" or a second number does not build.
consteval std::string_view Checked(std::string_view text) {
  if (!FillsAtMostTheErrorNumber(text)) throw "a message text holds a conversion other than one %x";
  return text;
}

// Each message's text, UTF-8. A switch with no default, so that a message
// without a text does not build.
constexpr std::string_view Utf8Text(Id id) {
  switch (id) {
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

ByteString Render(Id id, DWORD error) {
  // Code page 950 trail bytes never take the value of '%', so the text can be
  // searched as it stands; the number is written as printf's "%x" writes it.
  ByteString text = Text(id);
  const std::size_t at = text.find("%x");
  if (at == ByteString::npos) return text;
  char digits[2 * sizeof(unsigned)];
  const std::to_chars_result written =
      std::to_chars(std::begin(digits), std::end(digits), static_cast<unsigned>(error), 16);
  text.replace(at, 2, digits, static_cast<std::size_t>(written.ptr - digits));
  return text;
}

}  // namespace cipherdesk::messages
