#pragma once
// Reads an age file as a stream: fed the file's bytes as they come, it
// checks the header, finds the file key with the identities given, checks
// the header's MAC, and passes on the plaintext of each payload chunk once
// that chunk is authenticated, in order. Every rule of the format is kept:
// nothing that strays from it is read as something else. Memory stays
// bounded (the header's limit and the chunk pipeline's window); the
// chunks are opened on every core (ChunkPipeline).
//
// Whatever was passed on before a failure was authenticated, chunk by
// chunk; a caller that must not keep a partial result (a file) holds the
// output back until Finish() says the whole file was right.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/age/armor.h"
#include "format/age/failure.h"
#include "format/age/file_key.h"
#include "format/age/header.h"
#include "format/age/recipient.h"
#include "format/age/sink.h"
#include "format/age/stream.h"

namespace cipherdesk::age {

class ChunkPipeline;

enum class InputForm {
  kDetect,  // armor when the first byte is '-' or white space, else binary
  kBinary,
  kArmored,
};

struct ReaderOptions {
  InputForm form = InputForm::kDetect;
  unsigned threads = 0;  // workers at most; 0: one a core
};

class Reader {
 public:
  // The identities are tried in their order; they stay the caller's and
  // must outlive the header's reading.
  Reader(std::vector<const Identity*> identities, Sink plaintext, ReaderOptions options = {});
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // After a failure every later call returns it again.
  [[nodiscard]] std::optional<Failure> Write(std::span<const std::uint8_t> data);
  // The end of the file: the last chunk is checked and passed on.
  [[nodiscard]] std::optional<Failure> Finish();

  // The header's stanzas once it has been read (empty before).
  [[nodiscard]] const std::vector<Stanza>& Stanzas() const noexcept { return stanzas_; }

 private:
  enum class Stage { kHeader, kNonce, kPayload, kDone };
  [[nodiscard]] std::optional<Failure> TakeBinary(std::span<const std::uint8_t> data);
  [[nodiscard]] std::optional<Failure> EndBinary();
  [[nodiscard]] std::optional<Failure> OpenHeader(const ParsedHeader& header);
  [[nodiscard]] std::optional<Failure> StartPayload();
  [[nodiscard]] std::optional<Failure> Keep(std::optional<Failure> failure);

  std::vector<const Identity*> identities_;
  Sink plaintext_;
  ReaderOptions options_;
  bool formKnown_ = false;
  std::unique_ptr<ArmorDecoder> armor_;
  Stage stage_ = Stage::kHeader;
  std::string header_;  // the header's bytes so far, and what followed them in the same writes
  std::vector<Stanza> stanzas_;
  std::optional<FileKey> fileKey_;
  std::array<std::uint8_t, kPayloadNonceSize> nonce_{};
  std::size_t nonceSize_ = 0;
  std::unique_ptr<ChunkPipeline> pipeline_;
  std::size_t filled_ = 0;    // bytes of the chunk being gathered
  std::uint64_t chunks_ = 0;  // chunks handed to the pipeline
  std::optional<Failure> failure_;
};

}  // namespace cipherdesk::age
