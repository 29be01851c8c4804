#include "crypto/messages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "platform/kernel/codepage950.h"

namespace cipherdesk::messages {
namespace {

constexpr std::array<std::string_view, static_cast<std::size_t>(Id::kCount)> kUtf8Texts = {
    // Encryption
    "無法取得 Handle \n",
    "Error %x 產生隨機鍵值時發生錯誤！\n",
    "Error %x 交換鍵值時發生錯誤！\n",
    "Error %x 由 blof 取出鍵值時發生錯誤！\n",
    "記憶體不足！!\n",
    "Error %x 傳回簽名時發生錯誤！\n",
    "無法寫入檔頭！\n",
    "無法寫入檔頭\n",
    "Error %x 產生 Hash 物件時發生錯誤！\n",
    "Error %x 無法產生 Hash 值！\n",
    "Error %x Hash 物件無法傳回鍵值\n",
    "記憶體不足！\n",
    "無法開啟原始檔！!\n",
    "Error %x 加密緩衝區資料發生錯誤！\n",
    "無法寫入目的檔！\n",
    "加密結果超過輸出緩衝區的容量！\n",
    "檔案加密作業完成！\n",
    // Decryption
    "無法取得 handle ！\n",
    "無法讀取檔頭！\n",
    "記憶體不足！\n",
    "無法讀取檔頭！\n",
    "從 blob 中取得鍵值時發生錯誤！\n",
    "產生 Hash 物件時發生錯誤！\n",
    "產生 Hash 值時發生錯誤！\n",
    "取得 Hash 值時發生錯誤！\n",
    "記憶體不足\n",
    "無法讀取原始檔！\n",
    "解密時發生錯誤！\n",
    "無法寫入目的檔！\n",
    "解密結果超過輸出緩衝區的容量！\n",
    "檔案解密作業完成！\n",
};

// Large enough for the longest rendered text (44 bytes with an eight-digit
// number) and its terminator; snprintf cuts anything longer.
constexpr std::size_t kMessageBufferSize = 100;

using Cp950Texts = std::array<ByteString, kUtf8Texts.size()>;

const Cp950Texts& AllTexts() {
  static const Cp950Texts texts = [] {
    Cp950Texts converted;
    for (std::size_t i = 0; i < kUtf8Texts.size(); ++i) converted[i] = cp950::Fixed(kUtf8Texts[i]);
    return converted;
  }();
  return texts;
}

}  // namespace

const ByteString& Text(Id id) { return AllTexts().at(static_cast<std::size_t>(id)); }

ByteString Render(Id id, DWORD error) {
  // Code page 950 trail bytes never take the value of '%', so the format can be
  // scanned as it stands.
  char buffer[kMessageBufferSize];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"  // the formats are the table's own texts, one %x each
  const int length = std::snprintf(buffer, sizeof buffer, Text(id).c_str(), static_cast<unsigned>(error));
#pragma GCC diagnostic pop
  if (length < 0) return Text(id);
  return ByteString(buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1));
}

}  // namespace cipherdesk::messages
