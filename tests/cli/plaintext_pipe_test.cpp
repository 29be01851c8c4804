// The pipe between a recrypt's two procedures: the bytes cross whole and in
// order; the reader sees the data's end only where the writer completed,
// and a failure where it went without; a writer whose reader went fails
// instead of waiting for ever.

#include "cli/support/plaintext_pipe.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace cipherdesk::testing {
namespace {

using cli::PlaintextPipe;

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 % 253);
  return bytes;
}

// What the reader takes, in the procedures' 1000-byte reads, until its size
// says the data ended; `failed` learns whether it ended on a failure, and
// `shortReads` how many reads gave fewer bytes than asked.
std::string ReadAll(TStream& reader, bool& failed, int& shortReads) {
  std::string got;
  std::vector<char> chunk(1000);
  failed = false;
  shortReads = 0;
  while (reader.Position() < reader.Size()) {
    const std::int32_t n = reader.Read(chunk.data(), static_cast<std::int32_t>(chunk.size()));
    if (n == 0) {
      failed = true;
      break;
    }
    if (n < 1000) ++shortReads;
    got.append(chunk.data(), static_cast<std::size_t>(n));
  }
  return got;
}

TEST(PlaintextPipeTest, CarriesTheDataWholeAndEndsWhereTheWriterCompleted) {
  const std::string data = Pattern(3 * PlaintextPipe::kCapacity + 777);
  PlaintextPipe pipe;
  std::unique_ptr<TStream> reader = pipe.ReaderEnd();
  std::thread writing([&pipe, &data, writer = pipe.WriterEnd()] {
    for (std::size_t at = 0; at < data.size(); at += 1000) {
      const auto n = static_cast<std::int32_t>(std::min<std::size_t>(1000, data.size() - at));
      ASSERT_EQ(writer->Write(data.data() + at, n), n);
    }
    pipe.Complete();
  });
  bool failed = true;
  int shortReads = 0;
  EXPECT_EQ(ReadAll(*reader, failed, shortReads), data);
  EXPECT_FALSE(failed);
  EXPECT_EQ(shortReads, 1) << "the chunks stay whole: only the last is short";
  writing.join();
}

TEST(PlaintextPipeTest, AWriterGoneWithoutCompletingFailsTheReader) {
  PlaintextPipe pipe;
  std::unique_ptr<TStream> reader = pipe.ReaderEnd();
  {
    const std::unique_ptr<TStream> writer = pipe.WriterEnd();
    ASSERT_EQ(writer->Write("partial", 7), 7);
  }
  bool failed = false;
  int shortReads = 0;
  EXPECT_EQ(ReadAll(*reader, failed, shortReads), "partial");
  EXPECT_TRUE(failed) << "a cut plaintext is never taken for a whole one";
}

TEST(PlaintextPipeTest, AWriterWhoseReaderWentFailsInsteadOfWaiting) {
  PlaintextPipe pipe;
  const std::unique_ptr<TStream> writer = pipe.WriterEnd();
  std::unique_ptr<TStream> reader = pipe.ReaderEnd();
  const std::string full = Pattern(PlaintextPipe::kCapacity);
  ASSERT_EQ(writer->Write(full.data(), static_cast<std::int32_t>(full.size())), static_cast<std::int32_t>(full.size()));
  std::thread leaving([&reader] { reader.reset(); });
  EXPECT_EQ(writer->Write("more", 4), 0) << "the pipe is full and nobody will read it";
  leaving.join();
}

}  // namespace
}  // namespace cipherdesk::testing
