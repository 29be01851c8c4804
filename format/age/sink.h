#pragma once
// Where a stage of reading or writing passes its bytes on. A failure the
// sink returns (a write that failed, or a later stage's own failure) stops
// the stage and comes back to its caller unchanged.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "format/age/failure.h"

namespace cipherdesk::age {

using Sink = std::function<std::optional<Failure>(std::span<const std::uint8_t>)>;

}  // namespace cipherdesk::age
