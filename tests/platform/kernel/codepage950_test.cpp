// Code page 950 against the table that Windows 2000 itself produced (ICU's
// windows-950-2000.ucm in tests/vectors), read at run time.

#include "platform/kernel/codepage950.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/kernel/ucm_table.h"
#include "tests/support/vectors.h"

namespace cp950 = cipherdesk::cp950;
using cipherdesk::testing::Mapping;
using cipherdesk::testing::MappingKind;
using cipherdesk::testing::ReadTsv;
using cipherdesk::testing::Utf8Of;
using cipherdesk::testing::VectorsDir;
using cipherdesk::testing::Windows950Table;

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

std::vector<Mapping> OfKind(MappingKind kind) {
  std::vector<Mapping> selected;
  for (const Mapping& m : Windows950Table()) {
    if (m.kind == kind) selected.push_back(m);
  }
  return selected;
}

std::string Hex(const std::string& bytes) {
  std::ostringstream out;
  out << std::hex;
  for (const char c : bytes) out << static_cast<int>(static_cast<unsigned char>(c)) << ' ';
  return out.str();
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

TEST(CodePage950, TableIsTheOneExpected) {
  // Guards the reader: a table read half would let the tests below pass on
  // nothing.
  EXPECT_EQ(OfKind(MappingKind::kRoundTrip).size(), 19840u);
  EXPECT_EQ(OfKind(MappingKind::kBestFitOnly).size(), 480u);
  EXPECT_EQ(OfKind(MappingKind::kDecodeOnly).size(), 10u);
}

TEST(CodePage950, EveryRoundTripMappingWorksBothWays) {
  int failures = 0;
  std::string allBytes;
  std::string allText;
  for (const Mapping& m : OfKind(MappingKind::kRoundTrip)) {
    const std::string utf8 = Utf8Of(m.codePoint);
    allBytes += m.bytes;
    allText += utf8;
    const std::string decoded = cp950::ToUtf8(m.bytes);
    const std::optional<std::string> encoded = cp950::FromUtf8(utf8);
    if (decoded != utf8 || encoded != m.bytes) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(m.codePoint) << " <-> " << Hex(m.bytes) << ": decoded "
                    << Hex(decoded) << ", encoded " << (encoded ? Hex(*encoded) : "(refused)");
      if (++failures == 20) return;
    }
  }
  // All at once, too: no character may bleed into its neighbour.
  EXPECT_EQ(cp950::ToUtf8(allBytes), allText);
  EXPECT_EQ(cp950::FromUtf8(allText), allBytes);
}

TEST(CodePage950, BestFitLookAlikesAreRefused) {
  // Storing a look-alike would decode to another text than was typed.
  int failures = 0;
  for (const Mapping& m : OfKind(MappingKind::kBestFitOnly)) {
    const std::string character = Utf8Of(m.codePoint);
    std::string bad = "stale";
    const std::optional<std::string> encoded = cp950::FromUtf8("ok " + character + " ok", &bad);
    if (encoded || bad != character) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(m.codePoint) << " was "
                    << (encoded ? "encoded as " + Hex(*encoded) : "refused but reported as " + Hex(bad));
      if (++failures == 20) return;
    }
  }
}

TEST(CodePage950, DecodeOnlyBytesGiveTheirListedCharacter) {
  std::map<char32_t, std::string> roundTripBytes;
  for (const Mapping& m : OfKind(MappingKind::kRoundTrip)) roundTripBytes[m.codePoint] = m.bytes;
  for (const Mapping& m : OfKind(MappingKind::kDecodeOnly)) {
    SCOPED_TRACE(Hex(m.bytes));
    const std::string character = Utf8Of(m.codePoint);
    EXPECT_EQ(cp950::ToUtf8(m.bytes), character);
    // Encoding the character again gives its own round-trip bytes, if any.
    const auto own = roundTripBytes.find(m.codePoint);
    if (own != roundTripBytes.end()) {
      EXPECT_EQ(cp950::FromUtf8(character), own->second);
      EXPECT_NE(own->second, m.bytes);
    }
  }
}

TEST(CodePage950, BytesOutsideTheTableDecodeToReplacementCharacters) {
  std::set<std::string> mapped;
  for (const Mapping& m : Windows950Table()) {
    if (m.kind != MappingKind::kBestFitOnly) mapped.insert(m.bytes);
  }
  int failures = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    // A lone lead byte at the end of the text.
    EXPECT_EQ(cp950::ToUtf8(std::string(1, static_cast<char>(lead))), kReplacement);
    for (int trail = 0; trail <= 0xFF; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      if (mapped.count(pair) != 0) continue;
      const bool validTrail = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE);
      // An unassigned pair is one unknown character; a byte that cannot
      // follow a lead byte stands for itself, so an ASCII character after a
      // stray lead byte is never swallowed.
      const std::string expected =
          validTrail ? kReplacement : kReplacement + cp950::ToUtf8(std::string(1, static_cast<char>(trail)));
      const std::string decoded = cp950::ToUtf8(pair);
      if (decoded != expected) {
        ADD_FAILURE() << Hex(pair) << " decoded to " << Hex(decoded);
        if (++failures == 20) return;
      }
    }
  }
}

TEST(CodePage950, SingleBytesFollowTheTable) {
  for (const Mapping& m : OfKind(MappingKind::kRoundTrip)) {
    if (m.bytes.size() != 1) continue;
    SCOPED_TRACE(Hex(m.bytes));
    EXPECT_EQ(cp950::ToUtf8(m.bytes + "A"), Utf8Of(m.codePoint) + "A");
  }
  const std::string withZero("a\0b", 3);
  EXPECT_EQ(cp950::ToUtf8(withZero), withZero);
  EXPECT_EQ(cp950::FromUtf8(withZero), withZero);
  EXPECT_EQ(cp950::ToUtf8(""), "");
  EXPECT_EQ(cp950::FromUtf8(""), "");
}

TEST(CodePage950, SampleSentenceMatchesWhatWindowsWrote) {
  // The reference bytes come from the vectors' record of several converters,
  // all of which agree on this sentence.
  const std::string sentence = "檔案加密作業完成！";
  const std::string expected = FromHex("c0c9aed7a55bb14ba740b77ea7b9a6a8a149");
  EXPECT_EQ(cp950::FromUtf8(sentence), expected);
  EXPECT_EQ(cp950::ToUtf8(expected), sentence);

  // Mixed with ASCII and CR LF, and with 許 (B3 5C), whose trail byte is a
  // backslash in ASCII.
  const std::string mixed = "許 C:\\1.txt 成功\r\nAAAAAA\r\n";
  const std::optional<std::string> bytes = cp950::FromUtf8(mixed);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->substr(0, 2), "\xB3\x5C");
  EXPECT_EQ(cp950::ToUtf8(*bytes), mixed);
}

TEST(CodePage950, AgreesWithTheRecordedEncodings) {
  int rows = 0;
  for (const auto& fields : ReadTsv(VectorsDir() / "cp950" / "observed_encodings.tsv")) {
    // text_utf8_hex, icu_windows950, ...
    const std::string& textHex = fields.at(0);
    const std::string& icu = fields.at(1);
    SCOPED_TRACE(textHex);
    const std::optional<std::string> encoded = cp950::FromUtf8(FromHex(textHex));
    if (icu == "UNMAPPABLE") {
      EXPECT_FALSE(encoded);
    } else {
      EXPECT_EQ(encoded, FromHex(icu));
    }
    ++rows;
  }
  EXPECT_GT(rows, 0);
}

TEST(CodePage950, CharactersWithoutAFormAreRefusedAndNamed) {
  struct Case {
    std::string text;
    std::string bad;
  };
  const std::vector<Case> cases = {
      {"smile \xF0\x9F\x98\x80 end", "\xF0\x9F\x98\x80"},  // U+1F600, beyond the BMP
      {"caf\xC3\xA9", "\xC3\xA9"},                         // é: only a best fit to "e"
      {"\xE2\x80\xA2", "\xE2\x80\xA2"},                    // U+2022 bullet
      {"中文\xC2\xA5\xF0\x9F\x98\x80", "\xC2\xA5"},        // the first one is named
      // Invisible characters must not vanish from the stored text either.
      {"zero\xE2\x80\x8Bwidth", "\xE2\x80\x8B"},  // U+200B zero-width space
      {"\xEF\xBB\xBF"
       "bom",
       "\xEF\xBB\xBF"},                    // U+FEFF
      {"soft\xC2\xADhyphen", "\xC2\xAD"},  // U+00AD
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.text));
    std::string bad;
    EXPECT_FALSE(cp950::FromUtf8(c.text, &bad));
    EXPECT_EQ(bad, c.bad);
    EXPECT_FALSE(cp950::FromUtf8(c.text));  // no report wanted: still refused
  }
}

TEST(CodePage950, MalformedUtf8IsRefusedWithoutNamingACharacter) {
  const std::vector<std::string> malformed = {
      "\xC3",              // cut short
      "ab\xE6\xAA",        // cut short after text
      "\x80",              // a continuation byte alone
      "\xC0\xAF",          // overlong '/'
      "\xE0\x80\xAF",      // overlong '/'
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xFF",
      "ok\xFE",
  };
  for (const std::string& text : malformed) {
    SCOPED_TRACE(Hex(text));
    std::string bad = "stale";
    EXPECT_FALSE(cp950::FromUtf8(text, &bad));
    EXPECT_EQ(bad, "");
  }
}

TEST(CodePage950, LongTextsRoundTrip) {
  // Several MB of characters picked from the table, ASCII mixed in.
  const std::vector<Mapping> table = OfKind(MappingKind::kRoundTrip);
  std::mt19937 random(950);
  std::string text;
  std::string bytes;
  while (bytes.size() < 3'000'000) {
    const Mapping& m = table[random() % table.size()];
    text += Utf8Of(m.codePoint);
    bytes += m.bytes;
  }
  EXPECT_EQ(cp950::FromUtf8(text), bytes);
  EXPECT_EQ(cp950::ToUtf8(bytes), text);
}

// The program's own fixed texts: captions and messages.
const char* const kProgramTexts[] = {
    "本範例使用 TFileStream 物件來處理檔案之加解密",
    "檔案加密",
    "檔案解密",
    "任何檔案加解密 , 巡迴測試",
    "字串加密",
    "字串解密",
    "檔案加密作業完成！\n",
    "檔案解密作業完成！\n",
    "檔案還原產生",
    "無法取得 Handle \n",
    "無法取得 handle ！\n",
    "無法開啟原始檔！!\n",
    "無法寫入檔頭\n",
    "無法寫入檔頭！\n",
    "無法寫入目的檔！\n",
    "無法讀取原始檔！\n",
    "無法讀取檔頭！\n",
    "記憶體不足\n",
    "記憶體不足！\n",
    "記憶體不足！!\n",
    "解密時發生錯誤！\n",
    "從 blob 中取得鍵值時發生錯誤！\n",
    "產生 Hash 值時發生錯誤！\n",
    "產生 Hash 物件時發生錯誤！\n",
    "取得 Hash 值時發生錯誤！\n",
    "Error %x Hash 物件無法傳回鍵值\n",
    "Error %x 交換鍵值時發生錯誤！\n",
    "Error %x 傳回簽名時發生錯誤！\n",
    "Error %x 加密緩衝區資料發生錯誤！\n",
    "Error %x 無法產生 Hash 值！\n",
    "Error %x 產生 Hash 物件時發生錯誤！\n",
    "Error %x 產生隨機鍵值時發生錯誤！\n",
    "Error %x 由 blof 取出鍵值時發生錯誤！\n",
};

TEST(CodePage950, FixedHoldsEveryTextOfTheProgram) {
  for (const char* text : kProgramTexts) {
    SCOPED_TRACE(text);
    const std::string bytes = cp950::Fixed(text);
    EXPECT_EQ(cp950::ToUtf8(bytes), text);
    EXPECT_LT(bytes.size(), std::string(text).size());  // two bytes a character, not three
  }
  EXPECT_EQ(cp950::Fixed("檔案加密作業完成！\n"), FromHex("c0c9aed7a55bb14ba740b77ea7b9a6a8a149") + "\n");
  EXPECT_EQ(cp950::Fixed("OK"), "OK");
}

TEST(CodePage950DeathTest, FixedStopsTheProgramOnATextItCannotHold) {
  EXPECT_DEATH(static_cast<void>(cp950::Fixed("caf\xC3\xA9")), "code page 950");
  EXPECT_DEATH(static_cast<void>(cp950::Fixed("\xC3")), "code page 950");
}

}  // namespace
