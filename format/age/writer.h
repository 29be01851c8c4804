#pragma once
// Writes an age file as a stream: Begin() makes a new file key, wraps it for
// every recipient and writes the header and the payload's nonce; Write()
// takes the plaintext as it comes and Finish() seals the last chunk. The
// output is binary, or the ASCII armor. The chunks are sealed on every core
// (ChunkPipeline), with the memory held bounded by its window.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "format/age/armor.h"
#include "format/age/failure.h"
#include "format/age/recipient.h"
#include "format/age/sink.h"

namespace cipherdesk::age {

class ChunkPipeline;

struct WriterOptions {
  bool armor = false;
  unsigned threads = 0;  // workers at most; 0: one a core
};

class Writer {
 public:
  explicit Writer(Sink ciphertext, WriterOptions options = {});
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // At least one recipient; one that must stand alone (a passphrase) stands
  // alone.
  [[nodiscard]] std::optional<Failure> Begin(std::span<const Recipient* const> recipients);
  // Before Begin() both fail (kNoRecipients); after Finish() they do
  // nothing more.
  [[nodiscard]] std::optional<Failure> Write(std::span<const std::uint8_t> plaintext);
  [[nodiscard]] std::optional<Failure> Finish();

 private:
  [[nodiscard]] std::optional<Failure> Emit(std::span<const std::uint8_t> bytes);
  [[nodiscard]] std::optional<Failure> Keep(std::optional<Failure> failure);

  Sink ciphertext_;
  WriterOptions options_;
  std::unique_ptr<ArmorEncoder> armor_;
  std::unique_ptr<ChunkPipeline> pipeline_;
  std::size_t filled_ = 0;  // plaintext bytes of the chunk being gathered
  bool finished_ = false;
  std::optional<Failure> failure_;
};

}  // namespace cipherdesk::age
