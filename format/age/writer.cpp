#include "format/age/writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "format/age/chunk_pipeline.h"
#include "format/age/header.h"
#include "format/age/primitives.h"
#include "format/age/stream.h"
#include "platform/kernel/wipe.h"

namespace cipherdesk::age {
namespace {

Failure SystemFailure(FailureDetail detail) { return Failure{FailureClass::kSystem, detail}; }

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Writer::Writer(Sink ciphertext, WriterOptions options) : ciphertext_(std::move(ciphertext)), options_(options) {
  if (options_.armor) armor_ = std::make_unique<ArmorEncoder>(ciphertext_);
}

Writer::~Writer() = default;

std::optional<Failure> Writer::Keep(std::optional<Failure> failure) {
  if (failure && !failure_) failure_ = failure;
  return failure_;
}

std::optional<Failure> Writer::Emit(std::span<const std::uint8_t> bytes) {
  return armor_ ? armor_->Write(bytes) : ciphertext_(bytes);
}

std::optional<Failure> Writer::Begin(std::span<const Recipient* const> recipients) {
  if (failure_) return failure_;
  if (recipients.empty()) return Keep(Failure{FailureClass::kKeyText, FailureDetail::kNoRecipients});
  const bool alone = std::any_of(recipients.begin(), recipients.end(),
                                 [](const Recipient* recipient) { return recipient->MustBeAlone(); });
  if (alone && recipients.size() > 1) return Keep(Failure{FailureClass::kKeyText, FailureDetail::kScryptWithOthers});

  FileKey fileKey;
  if (!primitives::RandomBytes(fileKey.bytes)) return Keep(SystemFailure(FailureDetail::kRandom));
  std::vector<Stanza> stanzas;
  for (const Recipient* recipient : recipients) {
    if (std::optional<Failure> failure = recipient->Wrap(fileKey, stanzas)) return Keep(failure);
  }
  std::string header = MarshalHeaderWithoutMac(stanzas);
  HeaderMac mac{};
  if (!ComputeHeaderMac(fileKey, header, mac)) return Keep(SystemFailure(FailureDetail::kCrypto));
  header += MarshalMacLine(mac);

  std::array<std::uint8_t, kPayloadNonceSize> nonce{};
  if (!primitives::RandomBytes(nonce)) return Keep(SystemFailure(FailureDetail::kRandom));
  primitives::Key payloadKey{};
  const bool derived = DerivePayloadKey(fileKey, nonce, payloadKey);
  if (derived) {
    pipeline_ = std::make_unique<ChunkPipeline>(
        ChunkPipeline::Direction::kSeal, payloadKey,
        [this](std::span<const std::uint8_t> bytes) { return Emit(bytes); }, options_.threads);
  }
  kernel::WipeMemory(payloadKey.data(), payloadKey.size());
  if (!derived) return Keep(SystemFailure(FailureDetail::kCrypto));
  if (Keep(Emit(AsBytes(header)))) return failure_;
  return Keep(Emit(nonce));
}

std::optional<Failure> Writer::Write(std::span<const std::uint8_t> plaintext) {
  if (failure_ || finished_) return failure_;
  if (!pipeline_) return Keep(Failure{FailureClass::kKeyText, FailureDetail::kNoRecipients});
  while (!plaintext.empty()) {
    // A full chunk is known not to be the last only once more follows.
    if (filled_ == kChunkSize) {
      if (Keep(pipeline_->Submit(filled_, false))) return failure_;
      filled_ = 0;
    }
    const std::size_t taken = std::min(plaintext.size(), kChunkSize - filled_);
    std::memcpy(pipeline_->NextBuffer() + filled_, plaintext.data(), taken);
    filled_ += taken;
    plaintext = plaintext.subspan(taken);
  }
  return std::nullopt;
}

std::optional<Failure> Writer::Finish() {
  if (failure_ || finished_) return failure_;
  if (!pipeline_) return Keep(Failure{FailureClass::kKeyText, FailureDetail::kNoRecipients});
  finished_ = true;
  if (Keep(pipeline_->Submit(filled_, true))) return failure_;
  pipeline_.reset();
  if (armor_) return Keep(armor_->Finish());
  return std::nullopt;
}

}  // namespace cipherdesk::age
