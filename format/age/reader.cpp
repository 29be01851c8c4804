#include "format/age/reader.h"

#include <algorithm>
#include <cstring>

#include "format/age/chunk_pipeline.h"
#include "format/age/primitives.h"
#include "format/age/scrypt.h"
#include "platform/kernel/wipe.h"

namespace cipherdesk::age {
namespace {

Failure HeaderFailure(FailureDetail detail, std::int64_t figure = 0) {
  return Failure{FailureClass::kHeader, detail, figure};
}

}  // namespace

Reader::Reader(std::vector<const Identity*> identities, Sink plaintext, ReaderOptions options)
    : identities_(std::move(identities)), plaintext_(std::move(plaintext)), options_(options) {}

Reader::~Reader() {
  pipeline_.reset();
  kernel::WipeMemory(nonce_.data(), nonce_.size());
}

std::optional<Failure> Reader::Keep(std::optional<Failure> failure) {
  if (failure && !failure_) failure_ = failure;
  return failure_;
}

std::optional<Failure> Reader::Write(std::span<const std::uint8_t> data) {
  if (failure_ || data.empty()) return failure_;
  if (!formKnown_) {
    formKnown_ = true;
    const bool armored =
        options_.form == InputForm::kArmored || (options_.form == InputForm::kDetect && LooksArmored(data[0]));
    if (armored) {
      armor_ =
          std::make_unique<ArmorDecoder>([this](std::span<const std::uint8_t> bytes) { return TakeBinary(bytes); });
    }
  }
  return Keep(armor_ ? armor_->Write(data) : TakeBinary(data));
}

std::optional<Failure> Reader::Finish() {
  if (failure_) return failure_;
  if (!formKnown_ && options_.form == InputForm::kArmored) {
    return Keep(Failure{FailureClass::kArmor, FailureDetail::kArmorBeginLine});
  }
  if (armor_) {
    if (Keep(armor_->Finish())) return failure_;
  }
  return Keep(EndBinary());
}

std::optional<Failure> Reader::TakeBinary(std::span<const std::uint8_t> data) {
  switch (stage_) {
    case Stage::kHeader: {
      header_.append(reinterpret_cast<const char*>(data.data()), data.size());
      std::variant<ParsedHeader, HeaderIncomplete, Failure> parsed = ParseHeader(header_);
      if (auto* failure = std::get_if<Failure>(&parsed)) return *failure;
      if (std::holds_alternative<HeaderIncomplete>(parsed)) {
        if (header_.size() > kMaxHeaderSize) return HeaderFailure(FailureDetail::kHeaderTooLong, kMaxHeaderSize);
        return std::nullopt;
      }
      const ParsedHeader& header = std::get<ParsedHeader>(parsed);
      if (std::optional<Failure> failure = OpenHeader(header)) return failure;
      stanzas_ = header.stanzas;
      stage_ = Stage::kNonce;
      const std::string rest = header_.substr(header.size);
      header_.clear();
      header_.shrink_to_fit();
      return TakeBinary({reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size()});
    }
    case Stage::kNonce: {
      const std::size_t taken = std::min(data.size(), nonce_.size() - nonceSize_);
      std::memcpy(nonce_.data() + nonceSize_, data.data(), taken);
      nonceSize_ += taken;
      if (nonceSize_ < nonce_.size()) return std::nullopt;
      if (std::optional<Failure> failure = StartPayload()) return failure;
      stage_ = Stage::kPayload;
      return TakeBinary(data.subspan(taken));
    }
    case Stage::kPayload:
      while (!data.empty()) {
        // A full chunk is known not to be the last only once more follows.
        if (filled_ == kSealedChunkSize) {
          if (std::optional<Failure> failure = pipeline_->Submit(filled_, false)) return failure;
          ++chunks_;
          filled_ = 0;
        }
        const std::size_t taken = std::min(data.size(), kSealedChunkSize - filled_);
        std::memcpy(pipeline_->NextBuffer() + filled_, data.data(), taken);
        filled_ += taken;
        data = data.subspan(taken);
      }
      return std::nullopt;
    case Stage::kDone:
      break;
  }
  return Failure{FailureClass::kPayload, FailureDetail::kTrailingData};
}

std::optional<Failure> Reader::EndBinary() {
  switch (stage_) {
    case Stage::kHeader:
      return HeaderFailure(FailureDetail::kHeaderTruncated);
    case Stage::kNonce:
      return HeaderFailure(FailureDetail::kPayloadNonceTruncated);
    case Stage::kPayload:
      stage_ = Stage::kDone;
      if (filled_ == 0 && chunks_ == 0) return Failure{FailureClass::kPayload, FailureDetail::kNoPayload};
      return pipeline_->Submit(filled_, true);
    case Stage::kDone:
      break;
  }
  return std::nullopt;
}

std::optional<Failure> Reader::OpenHeader(const ParsedHeader& header) {
  // A passphrase's stanza stands alone, whoever reads the file.
  const bool hasScrypt = std::any_of(header.stanzas.begin(), header.stanzas.end(),
                                     [](const Stanza& stanza) { return stanza.arguments[0] == kScryptStanzaType; });
  if (hasScrypt && header.stanzas.size() > 1) return HeaderFailure(FailureDetail::kScryptNotAlone);
  for (const Identity* identity : identities_) {
    if (std::optional<Failure> failure = identity->Unwrap(header.stanzas, fileKey_)) return failure;
    if (fileKey_) break;
  }
  if (!fileKey_) return Failure{FailureClass::kNoIdentityMatches, FailureDetail::kNoMatch};
  HeaderMac mac{};
  if (!ComputeHeaderMac(*fileKey_, std::string_view(header_).substr(0, header.macInputSize), mac))
    return Failure{FailureClass::kSystem, FailureDetail::kCrypto};
  if (!primitives::EqualInConstantTime(mac, header.mac))
    return Failure{FailureClass::kHeaderMac, FailureDetail::kMacMismatch};
  return std::nullopt;
}

std::optional<Failure> Reader::StartPayload() {
  primitives::Key payloadKey{};
  const bool derived = DerivePayloadKey(*fileKey_, nonce_, payloadKey);
  fileKey_.reset();
  if (derived) {
    pipeline_ =
        std::make_unique<ChunkPipeline>(ChunkPipeline::Direction::kOpen, payloadKey, plaintext_, options_.threads);
  }
  kernel::WipeMemory(payloadKey.data(), payloadKey.size());
  if (!derived) return Failure{FailureClass::kSystem, FailureDetail::kCrypto};
  return std::nullopt;
}

}  // namespace cipherdesk::age
