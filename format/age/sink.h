#pragma once
// Where a stage of reading or writing passes its bytes on. A failure the
// sink returns (a write that failed, or a later stage's own failure) stops
// the stage and comes back to its caller unchanged. The payload's chunks
// reach the sink from the chunk pipeline's worker threads, one call at a
// time and in order, while the caller of Write() goes on: a sink keeps no
// state that the caller's thread touches meanwhile, and calls nothing of
// the stage that feeds it.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "format/age/failure.h"

namespace cipherdesk::age {

using Sink = std::function<std::optional<Failure>(std::span<const std::uint8_t>)>;

}  // namespace cipherdesk::age
